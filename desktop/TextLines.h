#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** A text held as its lines, made from bytes that arrive a piece at a time
    (a clipboard transfer), so that the whole text never exists as one more
    copy beside its lines. "\n", "\r\n", "\r" and NUL each end a line (a
    line never holds a break), as the input list's lines are kept.

    Bytes given as UTF-8 are checked strictly (no overlong forms, no
    surrogates, nothing above U+10FFFF); once a check fails, or a line
    outgrows its limit, nothing more is taken and the lines are dropped. */
class TextLines
{
public:
    /** An empty text, to be appended to and finished. */
    TextLines() = default;
    /** The same, refused as soon as a line grows beyond this many bytes
        (as UTF-8). */
    explicit TextLines (size_t maxLineBytes) : maxLine (maxLineBytes) {}
    /** A text already at hand (JUCE's clipboard, a test), whole. */
    TextLines (const juce::String& text);
    TextLines (const char* utf8) : TextLines (juce::String (juce::CharPointer_UTF8 (utf8))) {}

    /** Takes the next bytes; false if the text is not valid UTF-8. */
    bool appendUtf8 (const char* data, size_t size);
    /** Takes the next bytes as Latin-1 (every byte is a character). */
    void appendLatin1 (const char* data, size_t size);
    /** Ends the text; false if it ends inside a UTF-8 character or was
        refused before. Nothing may be appended after. */
    bool finish();

    /** False once refused: not UTF-8, or a line too long. */
    bool isValid() const noexcept { return valid; }
    /** True if it was refused for a line too long. */
    bool hadLineTooLong() const noexcept { return lineTooLong; }
    /** True if no byte was taken (a text of one empty line). */
    bool isEmpty() const noexcept { return bytesTaken == 0; }
    size_t getNumBytes() const noexcept { return bytesTaken; }

    /** The lines of a finished text, none once it is refused (an empty
        text is one empty line, a final break gives a final empty line). */
    const std::vector<juce::String>& getLines() const noexcept { return lines; }
    /** Hands the lines over, leaving this text empty. */
    std::vector<juce::String> takeLines();

    /** The lines joined by "\n" (for tests and small texts). */
    juce::String joined() const;

    /** True if the bytes are well-formed UTF-8 in full. */
    static bool isValidUtf8 (const char* data, size_t size) noexcept;

private:
    void take (const char* data, size_t size, bool latin1);
    bool endLine();
    void refuse();

    std::vector<juce::String> lines;
    // The line not yet ended, as UTF-8 (checked when it ends: a break is
    // never inside a character, so lines checked one by one are the text
    // checked whole).
    std::string pending;
    size_t bytesTaken = 0;
    size_t maxLine = std::string::npos;
    bool valid = true, finished = false, afterCarriageReturn = false, lineTooLong = false;
};
