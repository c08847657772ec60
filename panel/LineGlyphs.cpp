/*
 * Lays a line out as parallel arrays, a glyph and a left edge for each code point plus one closing
 * edge, and answers widths, hit tests and drawing from them. The constructor does the measuring
 * and reconciles typefaces that count UTF-16 units with the code points the callers count; the
 * other members then read the arrays. widthOf() builds such a layout only for text with a
 * character of two units.
 */
#include "LineGlyphs.h"

namespace
{
int charactersBeyondTheBasicPlane (const juce::String& text)
{
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        count += *p > 0xffff ? 1 : 0;

    return count;
}
} // namespace

LineGlyphs::LineGlyphs (const juce::Font& fontToUse, const juce::String& lineText)
    : font (fontToUse), text (lineText)
{
    const auto characters = text.length();
    juce::Array<int> found;
    juce::Array<float> places;
    font.getGlyphPositions (text, found, places);
    auto unitsCounted = false;

    if (const auto pairs = charactersBeyondTheBasicPlane (text); pairs > 0)
    {
        if (found.size() == characters + pairs)
        {
            // A typeface that gives a glyph for each UTF-16 unit.
            unitsCounted = true;
        }
#if JUCE_WINDOWS && (JUCE_MINGW || ! JUCE_USE_DIRECTWRITE)
        else
        {
            // GDI looks at as many UTF-16 units as there are characters: one
            // space more for each pair lets it see the whole text.
            found.clearQuick();
            places.clearQuick();
            font.getGlyphPositions (text + juce::String::repeatedString (" ", pairs), found, places);
            unitsCounted = found.size() >= characters + pairs;
        }
#endif
    }

    glyphs.ensureStorageAllocated (characters);
    offsets.ensureStorageAllocated (characters + 1);

    // Where the font gave fewer glyphs or places than characters, the glyph becomes -1 and the
    // last known place is repeated, so that both arrays keep their full size.
    if (! unitsCounted)
    {
        for (int i = 0; i < characters; ++i)
        {
            glyphs.add (i < found.size() ? found[i] : -1);
            offsets.add (i < places.size() ? places[i] : (places.isEmpty() ? 0.0f : places.getLast()));
        }

        offsets.add (characters < places.size() ? places[characters] : (places.isEmpty() ? 0.0f : places.getLast()));
        return;
    }

    // A character of two units takes the first one's glyph and both widths.
    int unit = 0;
    // For "a", an emoji and "b" the units read are 0, 1 and 3: the emoji's second unit is skipped,
    // so its width runs from places[1] to places[3].
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        glyphs.add (found[unit]);
        offsets.add (places[unit]);
        unit += *p > 0xffff ? 2 : 1;
    }

    // With the padding spaces, places[unit] is where the first of them starts, which is the end of
    // the real text.
    offsets.add (places[juce::jmin (unit, places.size() - 1)]);
}

float LineGlyphs::widthOf (const juce::Font& font, const juce::String& text)
{
    // The font's own sum where every typeface counts alike: it is quicker.
    if (charactersBeyondTheBasicPlane (text) == 0)
        return font.getStringWidthFloat (text);

    return LineGlyphs (font, text).getWidth();
}

float LineGlyphs::getX (int column) const noexcept
{
    return offsets[juce::jlimit (0, offsets.size() - 1, column)];
}

int LineGlyphs::getColumnAt (float x) const noexcept
{
    // With edges 0, 10 and 30 the midpoints are 5 and 20: x = 4 gives 0, 12 gives 1 and 20 gives
    // 2, a point on a midpoint counting as past it.
    const auto count = getNumCharacters();

    for (int column = 0; column < count; ++column)
        if (x < (offsets[column] + offsets[column + 1]) * 0.5f)
            return column;

    return count;
}

void LineGlyphs::draw (juce::Graphics& g, float x, float baseline, juce::Range<int> characters) const
{
    const auto from = juce::jmax (0, characters.getStart());
    const auto to = juce::jmin (getNumCharacters(), characters.getEnd());
    if (from >= to)
        return;

    juce::GlyphArrangement arrangement;
    auto p = text.getCharPointer() + from;

    for (auto i = from; i < to; ++i)
    {
        const auto c = p.getAndAdvance();
        const auto blank = juce::CharacterFunctions::isWhitespace (c) || c == 0xa0;
        arrangement.addGlyph (juce::PositionedGlyph (font, c, glyphs[i], x + offsets[i], baseline, offsets[i + 1] - offsets[i], blank));
    }

    arrangement.draw (g);
}
