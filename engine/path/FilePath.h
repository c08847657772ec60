#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** A path as the file system has it: its bytes, which need not be text.
    A name from a folder listing, an argument or a line of standard input
    may be in any encoding (Latin-1 on an old stick); it is named by these
    bytes and never turned into a juce::String unchecked.

    On Windows the bytes are the UTF-8 form of the UTF-16 path (WTF-8 where
    it holds an unpaired surrogate), converted back at the system call.

    Text for people comes from toDisplayText (U+FFFD for each byte that is
    no part of UTF-8); text that must lead back to the same bytes from
    toEntryText (the path, or a file URI of its bytes).

    A value type; pure functions. */
class FilePath
{
public:
    FilePath() = default;

    /** A JUCE file's path, which is always text. */
    FilePath (const juce::File& file);

    static FilePath fromBytes (std::string bytes);
    static FilePath fromText (const juce::String& text);

    const std::string& getBytes() const noexcept { return bytes; }
    bool isEmpty() const noexcept { return bytes.empty(); }

    /** True if the bytes are UTF-8 text (with no NUL). */
    bool isText() const noexcept;

    /** The path for people: undecodable bytes as U+FFFD. */
    juce::String toDisplayText() const;

    /** Text that names exactly these bytes, on one line: the path itself
        where it is text, else (and for a path with a control character or
        a space at its end, which a line of the input list would not keep)
        a `file://` URI with the bytes percent-encoded, which InputPaths and
        the worker read back into the same bytes. */
    juce::String toEntryText() const;

    /** The JUCE file, for a path that is text (on Windows, WTF-8); an empty
        one otherwise. */
    juce::File toFile() const;

    /** True for a path JUCE's files can name: UTF-8, and on Windows WTF-8
        (the UTF-16 of a name with an unpaired surrogate). */
    bool isSystemText() const noexcept;

    bool isAbsolute() const noexcept;

    /** The folder the path is in; the root is its own parent. */
    FilePath getParent() const;

    /** The bytes after the last separator. */
    std::string getFileName() const;

    /** The file name for people (toDisplayText's rule). */
    juce::String getFileNameForDisplay() const;

    /** `name` (bytes, perhaps with separators) under this folder. */
    FilePath getChild (const std::string& name) const;

    /** The path with the file name's extension replaced by `suffix`. */
    FilePath withSuffix (const std::string& suffix) const;

    /** True if this path is inside `folder` (at any depth). */
    bool isInside (const FilePath& folder) const;

    bool operator== (const FilePath& other) const noexcept { return bytes == other.bytes; }
    bool operator!= (const FilePath& other) const noexcept { return bytes != other.bytes; }
    bool operator<(const FilePath& other) const noexcept { return bytes < other.bytes; }

    static bool isSeparator (char c) noexcept;

    /** True for bytes that are UTF-8 text without a NUL. */
    static bool isUtf8 (const std::string& bytes) noexcept;

    /** The text of bytes that may not be UTF-8: each byte that is no part
        of a valid UTF-8 sequence (overlong forms, surrogates and code points
        past U+10FFFF included) becomes U+FFFD. */
    static juce::String decodeForDisplay (const std::string& bytes);

private:
    explicit FilePath (std::string pathBytes) : bytes (std::move (pathBytes)) {}

    std::string bytes;
};
