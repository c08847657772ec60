/*
 * Measures text in terminal columns by looking each character up in two range tables, and shortens
 * it to a given width. The width of a text is the sum of its characters' widths, and cut() uses
 * the same measure, so both agree on what fits.
 */
#include "TerminalColumns.h"

#include <iterator>

namespace
{
struct Range
{
    // Both ends belong to the range.
    juce::juce_wchar first, last;
};

bool isIn (juce::juce_wchar character, const Range* begin, const Range* end) noexcept
{
    for (auto* range = begin; range != end; ++range)
        if (character >= range->first && character <= range->last)
            return true;

    return false;
}

// Combining marks, joiners and variation selectors: drawn on the character
// before them.
constexpr Range zeroWidth[] = {
    { 0x0300, 0x036f },
    { 0x0483, 0x0489 },
    { 0x0591, 0x05bd },
    { 0x0610, 0x061a },
    { 0x064b, 0x065f },
    { 0x0e31, 0x0e31 },
    { 0x0e34, 0x0e3a },
    { 0x0e47, 0x0e4e },
    { 0x1ab0, 0x1aff },
    { 0x1dc0, 0x1dff },
    { 0x200b, 0x200f },
    { 0x2060, 0x2064 },
    { 0x20d0, 0x20ff },
    { 0x302a, 0x302f },
    { 0x3099, 0x309a },
    { 0xfe00, 0xfe0f },
    { 0xfe20, 0xfe2f },
    { 0xfeff, 0xfeff },
    { 0xe0100, 0xe01ef },
};

// East Asian wide and fullwidth characters, and the emoji drawn wide.
constexpr Range wide[] = {
    { 0x1100, 0x115f },
    { 0x231a, 0x231b },
    { 0x2329, 0x232a },
    { 0x2e80, 0x303e },
    { 0x3041, 0x33ff },
    { 0x3400, 0x4dbf },
    { 0x4e00, 0x9fff },
    { 0xa000, 0xa4cf },
    { 0xa960, 0xa97f },
    { 0xac00, 0xd7a3 },
    { 0xf900, 0xfaff },
    { 0xfe10, 0xfe19 },
    { 0xfe30, 0xfe6f },
    { 0xff00, 0xff60 },
    { 0xffe0, 0xffe6 },
    { 0x1f300, 0x1f64f },
    { 0x1f900, 0x1f9ff },
    { 0x20000, 0x2fffd },
    { 0x30000, 0x3fffd },
};
} // namespace

int TerminalColumns::of (juce::juce_wchar character) noexcept
{
    // Asked first because the tables overlap: 0x3099 lies in the wide range 0x3041 to 0x33ff too,
    // yet must count as 0.
    if (isIn (character, std::begin (zeroWidth), std::end (zeroWidth)))
        return 0;

    return isIn (character, std::begin (wide), std::end (wide)) ? 2 : 1;
}

int TerminalColumns::of (const juce::String& text) noexcept
{
    int columns = 0;

    for (auto pointer = text.getCharPointer(); ! pointer.isEmpty();)
        columns += of (pointer.getAndAdvance());

    return columns;
}

juce::String TerminalColumns::cut (const juce::String& text, int columns)
{
    if (of (text) <= columns)
        return text;

    static constexpr int ellipsisColumns = 3;
    // The dots are paid for up front: "abcdef" cut to 5 columns leaves room for 2 and gives
    // "ab...".
    const auto room = columns - ellipsisColumns;

    // Too narrow even for the dots: 2 columns get "..", and zero or fewer get an empty text.
    if (room < 0)
        return juce::String::repeatedString (".", juce::jmax (0, columns));

    juce::String kept;
    int used = 0;

    // A character is kept with the zero-width ones that follow it, or not
    // at all.
    for (auto pointer = text.getCharPointer(); ! pointer.isEmpty();)
    {
        const auto character = pointer.getAndAdvance();
        const auto width = of (character);

        // A wide character that would pass the limit ends the text: with room for 3, a second wide
        // one would need 4, so the result is a column short. Stopping here also drops the marks
        // that follow it.
        if (width > 0 && used + width > room)
            break;

        kept += juce::String::charToString (character);
        used += width;
    }

    return kept + "...";
}
