#include "FileUri.h"

#include <algorithm>

namespace
{
// The colon after a drive letter stays as it is: file:///C:/x.
bool isDriveColon (unsigned char c) noexcept
{
#if JUCE_WINDOWS
    return c == ':';
#else
    juce::ignoreUnused (c);
    return false;
#endif
}

int hexValue (char c) noexcept
{
    return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c);
}

/** The bytes with each %XX replaced by its byte; nothing if that gives a
    NUL, which no path can hold. */
std::optional<std::string> percentDecoded (const std::string& encoded)
{
    std::string bytes;

    for (size_t i = 0; i < encoded.size(); ++i)
    {
        // A % not followed by two hex digits is taken as it is.
        if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue (encoded[i + 1]) >= 0 && hexValue (encoded[i + 2]) >= 0)
        {
            bytes += (char) (hexValue (encoded[i + 1]) * 16 + hexValue (encoded[i + 2]));
            i += 2;
        }
        else
        {
            bytes += encoded[i];
        }
    }

    if (bytes.find ('\0') != std::string::npos)
        return std::nullopt;

    return bytes;
}
} // namespace

std::optional<FilePath> FileUri::decode (const juce::String& uri)
{
    if (! uri.startsWithIgnoreCase ("file:"))
        return std::nullopt;

    auto rest = uri.substring (5);
    juce::String host;

    if (rest.startsWith ("//"))
    {
        rest = rest.substring (2);
        const auto slash = rest.indexOfChar ('/');

        if (slash < 0)
            return std::nullopt;

        host = rest.substring (0, slash);
        rest = rest.substring (slash);
    }

    if (! rest.startsWithChar ('/'))
        return std::nullopt;

    auto bytes = percentDecoded (rest.toStdString());

    if (! bytes || bytes->empty())
        return std::nullopt;

    const auto local = host.isEmpty() || host.equalsIgnoreCase ("localhost");

#if JUCE_WINDOWS
    // file:///C:/x names C:\x; file://server/share/x names \\server\share\x.
    auto path = *bytes;

    if (! local)
        path = "//" + host.toStdString() + path;
    else if (path.size() >= 3 && juce::CharacterFunctions::isLetter ((juce::juce_wchar) (unsigned char) path[1]) && path[2] == ':')
        path = path.substr (1);

    std::replace (path.begin(), path.end(), '/', '\\');
    return FilePath::fromBytes (path);
#else
    // Another computer's file is no path here.
    if (! local)
        return std::nullopt;

    return FilePath::fromBytes (*bytes);
#endif
}

juce::String FileUri::encode (const FilePath& path)
{
    static constexpr const char* hex = "0123456789ABCDEF";
    auto bytes = path.getBytes();

#if JUCE_WINDOWS
    // C:\x as file:///C:/x, \\server\share as file://server/share.
    std::replace (bytes.begin(), bytes.end(), '\\', '/');

    // A share's server is the URI's host; "\x" is rooted on the current
    // drive, "C:\x" on its own.
    if (bytes.rfind ("//", 0) != 0)
        bytes = (bytes.rfind ("/", 0) == 0 ? "//" : "///") + bytes;
#else
    bytes = "//" + bytes;
#endif

    std::string uri = "file:";

    for (const auto byte : bytes)
    {
        const auto c = (unsigned char) byte;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            uri += (char) c;
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || isDriveColon (c))
            uri += (char) c;
        else
            uri += { '%', hex[c >> 4], hex[c & 15] };
    }

    // Only ASCII is left.
    return juce::String (uri.c_str());
}
