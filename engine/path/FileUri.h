#pragma once

#include "FilePath.h"

#include <optional>

/** `file:` URIs of this computer, read into and made from a path's bytes:
    what a file manager puts on the clipboard, and the text form of a path
    that is no UTF-8 text (FilePath::toEntryText).

    Pure functions: callable from any thread. */
class FileUri
{
public:
    /** The path a `file:` URI names (file:///p, file://localhost/p, file:/p;
        on Windows file:///C:/p and file://server/share/p too), its %XX as
        the bytes they stand for; nothing if it names no path here or holds
        a NUL. */
    static std::optional<FilePath> decode (const juce::String& uri);

    /** "file://" and the path, each byte but letters, digits and "/-._~"
        percent-encoded. */
    static juce::String encode (const FilePath& path);
};
