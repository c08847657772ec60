#include "EntrySource.h"

#include "EntryCheck.h"
#include "FilePath.h"
#include "PathCalls.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <unistd.h>
#endif

EntrySource::EntrySource (std::vector<std::string> inputsToRead, const InputPaths& paths, int standardInput, char separator, juce::String baseFolder)
    : inputs (std::move (inputsToRead)),
      inputPaths (paths),
      reader (std::make_unique<LineReader> (standardInput, separator, EntryCheck::longestEntryBytes)),
      absoluteBase (std::move (baseFolder))
{
}

FilePath EntrySource::workingFolder()
{
#if JUCE_WINDOWS
    return FilePath (juce::File::getCurrentWorkingDirectory());
#else
    // By its bytes: its name need not be text.
    std::string folder (4096, '\0');

    while (::getcwd (folder.data(), folder.size()) == nullptr)
    {
        if (errno != ERANGE)
            return {};

        folder.resize (folder.size() * 2);
    }

    return FilePath::fromBytes (folder.c_str());
#endif
}

FilePath EntrySource::absolutePathOf (const std::string& given)
{
    // Quotes, a file URI or a leading ~/ as the window takes them; a path
    // relative to where the command runs.
    const auto named = InputPaths::pathOf (given);

    if (named.isAbsolute())
        return named.isText() ? FilePath (named.toFile()) : named;

#if JUCE_WINDOWS
    return juce::File::getCurrentWorkingDirectory().getChildFile (named.toDisplayText());
#else
    const auto working = workingFolder();

    if (working.isEmpty())
        return named;

    if (working.isText() && named.isText())
        return juce::File (working.toDisplayText()).getChildFile (named.toDisplayText());

    return working.getChild (named.getBytes());
#endif
}

bool EntrySource::expand (const std::string& given, Entry& entry)
{
    const auto path = absolutePathOf (given);

    if (PathCalls::kindOf (path) == PathCalls::Kind::folder)
    {
        folderFiles = inputPaths.expandFolder (path);
        nextInFolder = 0;
        folderBase = path.getParent().toEntryText();

        // A folder with nothing to convert is an entry of its own, so that
        // its line says so.
        if (! folderFiles.isEmpty())
            return false;
    }

    // A relative path keeps the folders it was written with ("./" and
    // "Album/.." fold away; a ".." that climbs above the working folder
    // leaves the file name alone: OutputName).
    const auto base = InputPaths::pathOf (given).isAbsolute() ? absoluteBase : workingFolder().toEntryText();
    entry = { path.toEntryText(), base };
    return true;
}

bool EntrySource::refuse (const std::string& given, Entry& entry)
{
    const auto refusal = EntryCheck::refusal (given.data(), given.size());

    if (! refusal.has_value())
        return false;

    // A NUL cannot travel in the entry's text: it goes as an empty entry.
    if (*refusal == ConversionOutcome::emptyEntry)
    {
        entry = {};
        return true;
    }

    // Too long: its start as text, and still too long, so that the worker
    // refuses it for that.
    auto text = FilePath::decodeForDisplay (given.substr (0, EntryCheck::longestEntryBytes + 1));

    if (const auto bytes = (size_t) text.getNumBytesAsUTF8(); bytes <= EntryCheck::longestEntryBytes)
        text += juce::String::repeatedString (".", (int) (EntryCheck::longestEntryBytes + 1 - bytes));

    entry = { text, {} };
    return true;
}
