#include "InputPaths.h"

#include "EntryPath.h"
#include "InputFormatTable.h"
#include "OutputName.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
/** The text with each %XX replaced by its byte, read as UTF-8; empty if the
    bytes are no UTF-8 text or hold a NUL, which no path can. */
juce::String percentDecoded (const juce::String& text)
{
    const auto encoded = text.toStdString();
    const auto hexAt = [&encoded] (size_t index)
    { return index < encoded.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) encoded[index]) : -1; };

    std::string bytes;

    for (size_t i = 0; i < encoded.size(); ++i)
    {
        const auto high = hexAt (i + 1);
        const auto low = hexAt (i + 2);

        // A % not followed by two hex digits is taken as it is.
        if (encoded[i] == '%' && high >= 0 && low >= 0)
        {
            bytes += (char) (high * 16 + low);
            i += 2;
        }
        else
        {
            bytes += encoded[i];
        }
    }

    if (bytes.find ('\0') != std::string::npos || ! juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
        return {};

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

/** The path of a `file:` URI (file:///p, file://localhost/p, file:/p), or
    empty if it names none on this computer. */
juce::String pathOfFileUri (const juce::String& uri)
{
    auto rest = uri.substring (5);
    juce::String host;

    if (rest.startsWith ("//"))
    {
        rest = rest.substring (2);
        const auto slash = rest.indexOfChar ('/');

        if (slash < 0)
            return {};

        host = rest.substring (0, slash);
        rest = rest.substring (slash);
    }

    if (! rest.startsWithChar ('/'))
        return {};

    auto path = percentDecoded (rest);

    if (path.isEmpty())
        return {};

    const auto local = host.isEmpty() || host.equalsIgnoreCase ("localhost");

#if JUCE_WINDOWS
    // file:///C:/x names C:\x; file://server/share/x names \\server\share\x.
    if (! local)
        path = "//" + host + path;
    else if (path.length() >= 3 && juce::CharacterFunctions::isLetter (path[1]) && path[2] == ':')
        path = path.substring (1);

    return path.replaceCharacter ('/', '\\');
#else
    // Another computer's file is no path here.
    return local ? path : juce::String();
#endif
}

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

    for (const auto& path : droppedPaths)
    {
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        {
            int outputs = 0;
            const auto found = expandFolder (juce::File (path), outputs);

            if (found.isEmpty() && outputs > 0)
                ++drop.foldersOfOutputsOnly;
            else if (found.isEmpty())
                ++drop.foldersWithoutAudio;

            drop.lines.addArray (found);
        }
        else if (InputFormatTable::isAcceptedFileName (path))
        {
            drop.lines.add (path);
        }
        else
        {
            ++drop.filesNotRead;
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
    juce::StringArray folders (givenFolders);

    for (const auto& line : splitEntries (inputText))
    {
        if (line.isEmpty())
            continue;

        const auto path = toPath (line);

        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        {
            const auto found = expandFolder (juce::File (path));

            // A folder with nothing to convert stays, so that the log names it.
            if (! found.isEmpty())
            {
                entries.paths.addArray (found);
                folders.add (path);
                continue;
            }
        }

        entries.paths.add (path);
    }

    // Each file's parents are looked up among the folders given, so a list
    // of 100,000 files costs a few lookups each, however many folders.
    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    const auto keyOf = [caseSensitive] (const juce::String& path)
    { return (caseSensitive ? path : path.toLowerCase()).toStdString(); };

    std::unordered_map<std::string, int> given;

    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
            given.emplace (keyOf (juce::File (folder).getFullPathName()), 0);

    entries.baseFolders.ensureStorageAllocated (entries.paths.size());

    for (const auto& path : entries.paths)
    {
        juce::String base;

        if (! given.empty() && juce::File::isAbsolutePath (path))
            for (auto folder = juce::File (path).getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
                if (given.count (keyOf (folder.getFullPathName())) > 0)
                    base = folder.getParentDirectory().getFullPathName();

        entries.baseFolders.add (base);
    }

    return entries;
}

juce::StringArray InputPaths::findFolders (const juce::StringArray& paths)
{
    juce::StringArray folders;

    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            folders.add (juce::File (path).getFullPathName());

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

juce::String InputPaths::toPath (const juce::String& entry)
{
    auto text = entry;

    // A path copied with the quotes a shell or a file manager puts around it.
    if (text.length() >= 2 && (text[0] == '"' || text[0] == '\'') && text.getLastCharacter() == text[0])
        text = text.substring (1, text.length() - 1);

    if (text.startsWithIgnoreCase ("file:"))
    {
        const auto path = pathOfFileUri (text);

        if (path.isNotEmpty())
            return path;
    }

    return EntryPath::resolve (text);
}

juce::StringArray InputPaths::expandFolder (const juce::File& folder) const
{
    int outputsLeftOut = 0;
    return expandFolder (folder, outputsLeftOut);
}

juce::StringArray InputPaths::expandFolder (const juce::File& folder, int& outputsLeftOut) const
{
    juce::StringArray paths;

    // JUCE matches wildcards case-sensitively where file names are, but
    // "SONG.WAV" is as much a WAV file as "song.wav".
    for (const auto& path : findFilesOnce (folder))
    {
        const auto name = juce::File (path).getFileName();

        if (! InputFormatTable::isAcceptedFileName (name))
            continue;

        // Converting a folder twice must not convert the first outputs again.
        if (isOutputName (name))
            ++outputsLeftOut;
        else
            paths.add (path);
    }

    sortNaturally (paths);
    return paths;
}

bool InputPaths::isOutputName (const juce::String& fileName) const
{
    return OutputName::isOutputName (fileName, rates, bits, channels);
}

juce::StringArray InputPaths::findFilesOnce (const juce::File& folder)
{
    // Links inside the folder (to a sibling, or two folders to each other)
    // reach one file by several paths: it is listed once, by the shortest.
    juce::StringArray paths;
    std::unordered_map<std::string, int> indexOfTarget;

    for (const auto& found : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles))
    {
        const auto path = found.getFullPathName();
        std::string target = path.toStdString();

#if ! JUCE_WINDOWS
        if (auto* resolved = ::realpath (path.toRawUTF8(), nullptr))
        {
            target = resolved;
            std::free (resolved);
        }
#endif

        const auto [entry, isNew] = indexOfTarget.emplace (target, paths.size());

        if (isNew)
            paths.add (path);
        else if (path.length() < paths[entry->second].length())
            paths.set (entry->second, path);
    }

    return paths;
}

void InputPaths::sortNaturally (juce::StringArray& paths)
{
    // Compared name by name rather than as whole strings: a folder's files
    // then stay together whatever the names of its neighbours hold.
    struct Keyed
    {
        juce::StringArray names;
        juce::String path;
    };

    std::vector<Keyed> keyed;
    keyed.reserve ((size_t) paths.size());

    for (const auto& path : paths)
        keyed.push_back ({ juce::StringArray::fromTokens (path, juce::File::getSeparatorString(), {}), path });

    std::stable_sort (keyed.begin(), keyed.end(), [] (const Keyed& a, const Keyed& b)
                      {
                          const auto common = juce::jmin (a.names.size(), b.names.size());

                          for (int i = 0; i < common; ++i)
                              if (const auto result = compareNames (a.names[i], b.names[i]))
                                  return result < 0;

                          return a.names.size() < b.names.size(); });

    paths.clear();

    for (const auto& entry : keyed)
        paths.add (entry.path);
}
