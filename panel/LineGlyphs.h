#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One line of text laid out in a font: a glyph and a place for each of its
    characters, as the hand-drawn views measure, hit-test and draw it.

    The views count characters (code points), and so does this, whatever
    the typeface counts: the GDI typeface of the Windows build measures
    UTF-16 units but takes their number from the count of characters, so
    each character outside the Basic Multilingual Plane (an emoji) would cost
    the line its last character, in what is measured and in what is drawn. */
class LineGlyphs
{
public:
    LineGlyphs (const juce::Font& font, const juce::String& text);

    int getNumCharacters() const noexcept { return glyphs.size(); }
    /** Where a character starts, from the line's start; the line's width for
        the place after the last. */
    float getX (int column) const noexcept;
    float getWidth() const noexcept { return offsets.getLast(); }
    int getGlyph (int column) const noexcept { return glyphs[column]; }
    /** The place between two characters nearest to x. */
    int getColumnAt (float x) const noexcept;

    /** Draws these characters in the graphics' colour, the line starting at
        x with its baseline at y: a part of a line in another colour is
        drawn where it is in the whole line, and only once. */
    void draw (juce::Graphics& g, float x, float baseline, juce::Range<int> characters) const;
    void draw (juce::Graphics& g, float x, float baseline) const { draw (g, x, baseline, { 0, getNumCharacters() }); }

    /** The width of a line, as the views draw it. */
    static float widthOf (const juce::Font& font, const juce::String& text);

private:
    juce::Font font;
    juce::String text;
    juce::Array<int> glyphs;
    // One more than the glyphs: the end of the last.
    juce::Array<float> offsets;
};
