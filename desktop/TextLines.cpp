/*
 * Splits text that arrives in pieces, as UTF-8 or Latin-1, into lines held as UTF-8. Both append
 * methods feed one loop, which gathers bytes in a pending buffer and turns that into a line at
 * each break; finish() turns what remains into the last line. One bad or overlong line refuses the
 * whole text: the lines are dropped and later pieces ignored. takeLines() hands the lines over and
 * resets the object.
 */
#include "TextLines.h"

#include <algorithm>

TextLines::TextLines (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    appendUtf8 (utf8, text.getNumBytesAsUTF8());
    finish();
}

bool TextLines::appendUtf8 (const char* data, size_t size)
{
    take (data, size, false);
    return valid;
}

void TextLines::appendLatin1 (const char* data, size_t size)
{
    take (data, size, true);
}

void TextLines::take (const char* data, size_t size, bool latin1)
{
    jassert (! finished);
    if (! valid || finished)
        return;

    // Counts input bytes, before any conversion, and the whole piece even if a line in it is then
    // refused.
    bytesTaken += size;
    const auto* const end = data + size;
    auto* p = data;

    while (p < end)
    {
        // "\r\n" is one break, even with a piece's end between the two.
        if (afterCarriageReturn)
        {
            // Cleared whatever byte follows, so only a newline directly after the carriage return
            // is skipped: "a\r" then "\nb" gives two lines, not three.
            afterCarriageReturn = false;
            if (*p == '\n')
            {
                ++p;
                continue;
            }
        }

        // A zero byte ends a line too, so no line holds one.
        const auto* runEnd = std::find_if (p, end, [] (char c)
                                           { return c == '\n' || c == '\r' || c == 0; });

        if (latin1)
        {
            for (auto* q = p; q < runEnd; ++q)
            {
                const auto byte = (unsigned char) *q;
                if (byte < 0x80)
                {
                    pending += (char) byte;
                }
                else
                {
                    // Two bytes for one: 0xe9 becomes 0xc3 0xa9.
                    pending += (char) (0xc0 | (byte >> 6));
                    pending += (char) (0x80 | (byte & 0x3f));
                }
            }
        }
        else
        {
            pending.append (p, (size_t) (runEnd - p));
        }

        if (pending.size() > maxLine)
        {
            // Set apart from valid, so an overlong line can be told from bad encoding.
            lineTooLong = true;
            refuse();
            return;
        }

        // The tail stays pending unchecked, since a piece may end inside a character; endLine()
        // checks the line once it is whole.
        if (runEnd == end)
            break;

        afterCarriageReturn = *runEnd == '\r';
        p = runEnd + 1;

        if (! endLine())
            return;
    }
}

bool TextLines::endLine()
{
    // Latin-1 turned into UTF-8 is valid anyway; checking it again is cheap.
    if (! isValidUtf8 (pending.data(), pending.size()))
    {
        refuse();
        return false;
    }

    const auto* start = pending.data();
    lines.emplace_back (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + pending.size()));
    pending.clear();
    return true;
}

void TextLines::refuse()
{
    valid = false;
    lines = {};
    pending = {};
}

bool TextLines::finish()
{
    if (finished)
        return valid;

    finished = true;
    // Adds a line even when nothing is pending: "a\n" gives "a" and an empty line, and empty text
    // gives one empty line.
    if (valid && endLine())
        pending = {};

    return valid;
}

std::vector<juce::String> TextLines::takeLines()
{
    auto taken = std::move (lines);
    *this = TextLines();
    return taken;
}

juce::String TextLines::joined() const
{
    return juce::StringArray (lines.data(), (int) lines.size()).joinIntoString ("\n");
}

bool TextLines::isValidUtf8 (const char* data, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* const end = p + size;

    while (p < end)
    {
        const auto lead = *p;

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        // The second byte's range rules out overlong forms, surrogates and
        // anything above U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead == 0xe0)
            length = 3, low = 0xa0;
        else if (lead >= 0xe1 && lead <= 0xec)
            length = 3;
        else if (lead == 0xed)
            length = 3, high = 0x9f;
        else if (lead >= 0xee && lead <= 0xef)
            length = 3;
        else if (lead == 0xf0)
            length = 4, low = 0x90;
        else if (lead >= 0xf1 && lead <= 0xf3)
            length = 4;
        else if (lead == 0xf4)
            length = 4, high = 0x8f;
        else
            return false;

        // The length test comes first, so a character cut off at the end is refused without
        // reading past it.
        if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
            return false;

        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += length;
    }

    return true;
}
