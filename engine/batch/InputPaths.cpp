#include "InputPaths.h"

#include "EntryPath.h"
#include "FileUri.h"
#include "FolderWalk.h"
#include "InputFormatTable.h"
#include "OutputName.h"
#include "PathCalls.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
/** Natural order without regard to case, then with it, then by code
    points: two different names never compare equal. */
int compareNames (const juce::String& a, const juce::String& b)
{
    if (const auto result = a.compareNatural (b, false))
        return result;

    if (const auto result = a.compareNatural (b, true))
        return result;

    return a.compare (b);
}

/** A text path as JUCE reads it ("//" and "/./" folded), as the entries
    of a folder and the folders given are; other bytes as they are. */
FilePath normalised (const FilePath& path)
{
    return path.isText() && path.isAbsolute() ? FilePath (path.toFile()) : path;
}

bool isFolder (const FilePath& path)
{
    return path.isAbsolute() && PathCalls::kindOf (path) == PathCalls::Kind::folder;
}

/** The bytes without the quotes a shell or a file manager puts around a
    path, unless a file has the name with its quotes. */
std::string withoutQuotes (const std::string& bytes)
{
    const auto quoted = bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') && bytes.back() == bytes.front();

    if (! quoted || PathCalls::existsOrIsLink (EntryPath::resolve (FilePath::fromBytes (bytes))))
        return bytes;

    return bytes.substr (1, bytes.size() - 2);
}
} // namespace

InputPaths::InputPaths (const ParameterList& parameters)
    : rates (parameters.getValues ("samplerate")),
      bits (parameters.getValues ("bit")),
      channels (parameters.getValues ("channel"))
{
}

juce::StringArray InputPaths::forDrop (const juce::StringArray& droppedPaths) const
{
    return examineDrop (droppedPaths).lines;
}

InputPaths::Drop InputPaths::examineDrop (const juce::StringArray& droppedPaths) const
{
    Drop drop;

    for (const auto& dropped : droppedPaths)
    {
        const auto path = EntryPath::toPath (dropped);

        if (isFolder (path))
        {
            int outputs = 0;
            const auto found = expandFolder (path, outputs);

            if (found.isEmpty() && outputs > 0)
                ++drop.foldersOfOutputsOnly;
            else if (found.isEmpty())
                ++drop.foldersWithoutAudio;

            drop.lines.addArray (found);
        }
        else
        {
            // A file given by name is read as what its content is, whatever
            // its extension: the worker says what it cannot convert.
            drop.lines.add (dropped);
        }
    }

    return drop;
}

juce::StringArray InputPaths::forStart (const juce::String& inputText) const
{
    return forStart (inputText, {}).paths;
}

InputPaths::StartEntries InputPaths::forStart (const juce::String& inputText, const juce::StringArray& givenFolders) const
{
    StartEntries entries;
    std::vector<FilePath> folders;

    for (const auto& folder : givenFolders)
        folders.push_back (EntryPath::toPath (folder));

    // splitEntries drops the blank lines before the first: they still count.
    auto lineIndex = 0;
    for (auto p = inputText.getCharPointer(); ! p.isEmpty() && p.isWhitespace(); ++p)
        if (*p == '\n')
            ++lineIndex;

    for (const auto& line : splitEntries (inputText))
    {
        const auto thisLine = lineIndex++;

        if (line.isEmpty())
            continue;

        const auto path = pathOf (line);

        if (isFolder (path))
        {
            const auto found = expandFolder (path);

            // A folder with nothing to convert stays, so that the log names it.
            if (! found.isEmpty())
            {
                entries.paths.addArray (found);
                entries.lines.insert (entries.lines.end(), (size_t) found.size(), thisLine);
                folders.push_back (path);
                continue;
            }
        }

        entries.paths.add (path.toEntryText());
        entries.lines.push_back (thisLine);
    }

    // Each file's parents are looked up among the folders given, so a list
    // of 100,000 files costs a few lookups each, however many folders.
    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    const auto keyOf = [caseSensitive] (const FilePath& path)
    { return caseSensitive ? path.getBytes() : path.toDisplayText().toLowerCase().toStdString(); };

    std::unordered_map<std::string, int> given;

    for (const auto& folder : folders)
        if (folder.isAbsolute())
            given.emplace (keyOf (normalised (folder)), 0);

    entries.baseFolders.ensureStorageAllocated (entries.paths.size());

    for (const auto& entry : entries.paths)
    {
        juce::String base;
        const auto path = EntryPath::toPath (entry);

        if (! given.empty() && path.isAbsolute())
            for (auto folder = normalised (path).getParent(); folder != folder.getParent(); folder = folder.getParent())
                if (given.count (keyOf (folder)) > 0)
                    base = folder.getParent().toEntryText();

        entries.baseFolders.add (base);
    }

    return entries;
}

juce::StringArray InputPaths::findFolders (const juce::StringArray& paths)
{
    juce::StringArray folders;

    for (const auto& entry : paths)
        if (const auto path = EntryPath::toPath (entry); isFolder (path))
            folders.add (path.isText() ? path.toFile().getFullPathName() : path.toEntryText());

    return folders;
}

juce::StringArray InputPaths::splitEntries (const juce::String& inputText)
{
    juce::StringArray pieces;
    pieces.addTokens (inputText.trim(), "\n", {});

    juce::StringArray entries;
    for (const auto& piece : pieces)
        entries.add (piece.trim());

    return entries;
}

FilePath InputPaths::pathOf (const juce::String& entry)
{
    return pathOf (entry.toStdString());
}

FilePath InputPaths::pathOf (const std::string& entryBytes)
{
    const auto bytes = withoutQuotes (entryBytes);

    if (FilePath::isUtf8 (bytes))
    {
        const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

        if (const auto decoded = FileUri::decode (text))
            return *decoded;
    }

    return EntryPath::resolve (FilePath::fromBytes (bytes));
}

juce::String InputPaths::toPath (const juce::String& entry)
{
    return pathOf (entry).toEntryText();
}

juce::StringArray InputPaths::expandFolder (const FilePath& folder) const
{
    int outputsLeftOut = 0;
    return expandFolder (folder, outputsLeftOut);
}

juce::StringArray InputPaths::expandFolder (const FilePath& folder, int& outputsLeftOut) const
{
    std::vector<FilePath> kept;

    // JUCE matches wildcards case-sensitively where file names are, but
    // "SONG.WAV" is as much a WAV file as "song.wav".
    for (auto& path : FolderWalk::findFiles (normalised (folder)))
    {
        const auto name = path.getFileNameForDisplay();

        if (! InputFormatTable::isAcceptedFileName (name))
            continue;

        // Converting a folder twice must not convert the first outputs again.
        if (isOutputName (name))
            ++outputsLeftOut;
        else
            kept.push_back (std::move (path));
    }

    sortNaturally (kept);

    juce::StringArray entries;
    entries.ensureStorageAllocated ((int) kept.size());

    for (const auto& path : kept)
        entries.add (path.toEntryText());

    return entries;
}

bool InputPaths::isOutputName (const juce::String& fileName) const
{
    return OutputName::isOutputName (fileName, rates, bits, channels);
}

void InputPaths::sortNaturally (std::vector<FilePath>& paths)
{
    // Compared name by name rather than as whole strings: a folder's files
    // then stay together whatever the names of its neighbours hold. Names
    // that are no text are compared as shown, then by their bytes.
    struct Keyed
    {
        juce::StringArray names;
        FilePath path;
    };

    std::vector<Keyed> keyed;
    keyed.reserve (paths.size());

    for (auto& path : paths)
        keyed.push_back ({ juce::StringArray::fromTokens (path.toDisplayText(), juce::File::getSeparatorString(), {}), std::move (path) });

    std::stable_sort (keyed.begin(), keyed.end(), [] (const Keyed& a, const Keyed& b)
                      {
                          const auto common = juce::jmin (a.names.size(), b.names.size());

                          for (int i = 0; i < common; ++i)
                              if (const auto result = compareNames (a.names[i], b.names[i]))
                                  return result < 0;

                          if (a.names.size() != b.names.size())
                              return a.names.size() < b.names.size();

                          return a.path < b.path; });

    paths.clear();

    for (auto& entry : keyed)
        paths.push_back (std::move (entry.path));
}
