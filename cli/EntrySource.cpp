#include "EntrySource.h"

#include "EntryCheck.h"
#include "PathCalls.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <unistd.h>
#endif

EntrySource::EntrySource (std::vector<std::string> inputsToRead, const InputPaths& paths, int standardInput, char separator)
    : inputs (std::move (inputsToRead)),
      inputPaths (paths),
      reader (std::make_unique<LineReader> (standardInput, separator, EntryCheck::longestEntryBytes))
{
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
    // The working folder by its bytes: its name need not be text either.
    std::string folder (4096, '\0');

    while (::getcwd (folder.data(), folder.size()) == nullptr)
    {
        if (errno != ERANGE)
            return named;

        folder.resize (folder.size() * 2);
    }

    const auto working = FilePath::fromBytes (folder.c_str());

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

    entry = { path.toEntryText(), {} };
    return true;
}

namespace
{
/** How many of the first `size` bytes are whole, well-formed UTF-8
    characters, in one pass. */
size_t validUtf8Prefix (const char* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < size)
    {
        const auto lead = bytes[i];
        size_t length = 1;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else if (lead >= 0x80 || lead == 0)
            return i;

        if (size - i < length)
            return i;

        for (size_t k = 1; k < length; ++k)
            if (bytes[i + k] < (k == 1 ? low : 0x80) || bytes[i + k] > (k == 1 ? high : 0xbf))
                return i;

        i += length;
    }

    return i;
}
} // namespace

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

    // Too long: its start, cut at a whole character, and still too long,
    // so that the worker refuses it for that.
    const auto kept = validUtf8Prefix (given.data(), std::min<size_t> (given.size(), EntryCheck::longestEntryBytes + 1));
    auto text = juce::String::fromUTF8 (given.data(), (int) kept);

    if (const auto bytes = (size_t) text.getNumBytesAsUTF8(); bytes <= EntryCheck::longestEntryBytes)
        text += juce::String::repeatedString (".", (int) (EntryCheck::longestEntryBytes + 1 - bytes));

    entry = { text, {} };
    return true;
}
