#include "FilePath.h"

#include "FileUri.h"

#include <algorithm>

namespace
{
/** The length of the valid UTF-8 sequence at `at`, or 0 if none starts
    there; with `surrogates`, a surrogate's three bytes count as one too
    (WTF-8, what a Windows name with an unpaired surrogate becomes). */
size_t sequenceAt (const std::string& bytes, size_t at, bool surrogates = false) noexcept
{
    const auto byte = [&bytes] (size_t i)
    { return i < bytes.size() ? (unsigned char) bytes[i] : 0u; };
    const auto lead = byte (at);

    if (lead >= 0x01 && lead < 0x80)
        return 1;

    size_t length;
    unsigned lowest, highest = 0xbf; // the second byte's range

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, lowest = 0x80;
    else if (lead == 0xe0)
        length = 3, lowest = 0xa0; // no overlong forms
    else if (lead == 0xed)
        length = 3, lowest = 0x80, highest = surrogates ? 0xbf : 0x9f; // no surrogates in UTF-8
    else if (lead >= 0xe1 && lead <= 0xef)
        length = 3, lowest = 0x80;
    else if (lead == 0xf0)
        length = 4, lowest = 0x90;
    else if (lead >= 0xf1 && lead <= 0xf3)
        length = 4, lowest = 0x80;
    else if (lead == 0xf4)
        length = 4, lowest = 0x80, highest = 0x8f; // nothing past U+10FFFF
    else
        return 0;

    if (byte (at + 1) < lowest || byte (at + 1) > highest)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (byte (at + i) < 0x80 || byte (at + i) > 0xbf)
            return 0;

    return length;
}
} // namespace

#if JUCE_WINDOWS
namespace
{
const std::string verbatim = "\\\\?\\", verbatimUnc = "\\\\?\\UNC\\";

/** Where Win32 would strip a name of its trailing dots and spaces
    (`Album.` opening `Album`, or nothing): a name other than "." and ".."
    that ends in one. */
bool hasNameThatWin32Changes (const std::string& path)
{
    for (size_t start = 0; start < path.size();)
    {
        auto end = path.find_first_of ("\\/", start);

        if (end == std::string::npos)
            end = path.size();

        const auto name = path.substr (start, end - start);

        if (! name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' '))
            return true;

        start = end + 1;
    }

    return false;
}

/** The path the system takes as it is, names unchanged. */
std::string toVerbatim (const std::string& path)
{
    auto withBackslashes = path;
    std::replace (withBackslashes.begin(), withBackslashes.end(), '/', '\\');

    if (withBackslashes.rfind ("\\\\", 0) == 0)
        return verbatimUnc + withBackslashes.substr (2);

    return verbatim + withBackslashes;
}

/** A path as the user knows it, from one the system took as it is. */
std::string fromVerbatim (const std::string& path)
{
    if (path.rfind (verbatimUnc, 0) == 0)
        return "\\\\" + path.substr (verbatimUnc.size());

    if (path.rfind (verbatim, 0) == 0 && path.size() > verbatim.size() + 1 && path[verbatim.size() + 1] == ':')
        return path.substr (verbatim.size());

    return path;
}
} // namespace
#endif

FilePath::FilePath (const juce::File& file)
#if JUCE_WINDOWS
    : FilePath (fromBytes (fromVerbatim (file.getFullPathName().toStdString())))
#else
    : FilePath (fromText (file.getFullPathName()))
#endif
{
}

FilePath FilePath::fromBytes (std::string pathBytes)
{
    // "/a/b/" and "/a/b" name the same folder; the root keeps its slash.
    // Anything else is kept as given.
    while (pathBytes.size() > 1 && isSeparator (pathBytes.back()) && FilePath (pathBytes).isAbsolute())
    {
#if JUCE_WINDOWS
        if (pathBytes.size() == 3 && pathBytes[1] == ':')
            break;
#endif
        pathBytes.pop_back();
    }

    return FilePath (std::move (pathBytes));
}

FilePath FilePath::fromText (const juce::String& text)
{
    return fromBytes (text.toStdString());
}

bool FilePath::isSeparator (char c) noexcept
{
#if JUCE_WINDOWS
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool FilePath::isUtf8 (const std::string& text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto length = sequenceAt (text, i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String FilePath::decodeForDisplay (const std::string& text)
{
    std::string valid;
    valid.reserve (text.size());

    for (size_t i = 0; i < text.size();)
    {
        if (const auto length = sequenceAt (text, i); length > 0)
        {
            valid.append (text, i, length);
            i += length;
        }
        else
        {
            valid += "\xef\xbf\xbd";
            ++i;
        }
    }

    return juce::String::fromUTF8 (valid.data(), (int) valid.size());
}

bool FilePath::isSystemText() const noexcept
{
#if JUCE_WINDOWS
    for (size_t i = 0; i < bytes.size();)
    {
        const auto length = sequenceAt (bytes, i, true);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
#else
    return isText();
#endif
}

bool FilePath::isText() const noexcept
{
    return isUtf8 (bytes);
}

juce::String FilePath::toDisplayText() const
{
    return decodeForDisplay (bytes);
}

juce::String FilePath::toEntryText() const
{
    // A line break would split the entry in two where entries are lines,
    // and trimming would lose a space at the end.
    const auto keepsAsLine = ! bytes.empty() && bytes.back() != ' '
                             && std::none_of (bytes.begin(), bytes.end(), [] (char c)
                                              { return (unsigned char) c < 0x20 || c == 0x7f; });

    return isText() && (keepsAsLine || bytes.empty()) ? decodeForDisplay (bytes) : FileUri::encode (*this);
}

juce::File FilePath::toFile() const
{
    if (! isSystemText() || ! isAbsolute())
        return {};

#if JUCE_WINDOWS
    // A name ending in a dot or a space is kept only by a path the system
    // takes as it is; any other path is left as JUCE and the user know it.
    const auto system = hasNameThatWin32Changes (bytes) && bytes.rfind (verbatim, 0) != 0 ? toVerbatim (bytes) : bytes;

    // JUCE's strings carry a lone surrogate through to the UTF-16 of the
    // system call, as they brought it from a listing.
    return juce::File (juce::String (juce::CharPointer_UTF8 (system.c_str()), system.size()));
#else
    return juce::File (decodeForDisplay (bytes));
#endif
}

bool FilePath::isAbsolute() const noexcept
{
#if JUCE_WINDOWS
    return juce::File::isAbsolutePath (decodeForDisplay (bytes));
#else
    return ! bytes.empty() && bytes[0] == '/';
#endif
}

FilePath FilePath::getParent() const
{
    auto end = bytes.size();

    while (end > 0 && ! isSeparator (bytes[end - 1]))
        --end;

    if (end == 0)
        return {};

    // "/a" is in "/", "/a/b" in "/a" (fromBytes drops the last slash).
    return fromBytes (bytes.substr (0, end));
}

std::string FilePath::getFileName() const
{
    auto start = bytes.size();

    while (start > 0 && ! isSeparator (bytes[start - 1]))
        --start;

    return bytes.substr (start);
}

juce::String FilePath::getFileNameForDisplay() const
{
    return decodeForDisplay (getFileName());
}

FilePath FilePath::getChild (const std::string& name) const
{
    if (bytes.empty())
        return fromBytes (name);

    if (isSeparator (bytes.back()))
        return fromBytes (bytes + name);

    return fromBytes (bytes + (char) juce::File::getSeparatorChar() + name);
}

FilePath FilePath::withSuffix (const std::string& suffix) const
{
    const auto name = getFileName();
    const auto dot = name.rfind ('.');
    const auto stemLength = bytes.size() - name.size() + (dot == std::string::npos ? name.size() : dot);
    return fromBytes (bytes.substr (0, stemLength) + suffix);
}

bool FilePath::isInside (const FilePath& folder) const
{
    if (folder.bytes.empty() || bytes.size() <= folder.bytes.size() || bytes.compare (0, folder.bytes.size(), folder.bytes) != 0)
        return false;

    return isSeparator (folder.bytes.back()) || isSeparator (bytes[folder.bytes.size()]);
}
