/*
 * Guards against a line losing its last glyph when it holds a character that takes two UTF-16
 * units. The first test measures LineGlyphs itself, where columns count whole characters. The
 * second draws the same kind of line in InputListEditor and LogView and looks for dark pixels
 * where the last letter belongs.
 */
#include "InputListEditor.h"
#include "LineGlyphs.h"
#include "LogView.h"

#include <gtest/gtest.h>

namespace
{
// U+1F600, two UTF-16 units.
const auto smile = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");
} // namespace

TEST (LineGlyphs, ACharacterBeyondTheBasicPlaneIsOneCharacterAndCutsNothingOff)
{
    const juce::Font font (14.0f);

    struct Case
    {
        const char* name;
        juce::String text;
    };
    const Case cases[] = {
        { "an emoji first", smile + "smile.flac" },
        { "two in the middle", "/music/" + smile + smile + "/smile.flac" },
        { "none", "/music/smile.flac" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const LineGlyphs line (font, c.text);
        // An emoji counts as one, so the first case has 11 characters, not 12. The loop below
        // relies on this: its columns run from 11 - 5 = 6 to 10.
        ASSERT_EQ (line.getNumCharacters(), c.text.length());

        // The last characters are the glyphs of ".flac" on their own, each
        // with its width.
        const LineGlyphs tail (font, ".flac");
        for (int i = 0; i < 5; ++i)
        {
            const auto column = c.text.length() - 5 + i;
            EXPECT_EQ (line.getGlyph (column), tail.getGlyph (i)) << i;
            EXPECT_NEAR (line.getX (column + 1) - line.getX (column), tail.getX (i + 1) - tail.getX (i), 0.5f) << i;
        }

        EXPECT_NEAR (LineGlyphs::widthOf (font, c.text), line.getWidth(), 0.01f);
        // A position past the end gives the column after the last character, not the last one.
        EXPECT_EQ (line.getColumnAt (line.getWidth() + 5.0f), c.text.length());
    }
}

TEST (LineGlyphs, TheListAndTheLogDrawTheLastCharacterOfALineWithAnEmoji)
{
    // "x" ends the line: the one character that shows whether the end is drawn.
    const auto text = smile + "smile.flax";
    // Counts dark pixels from x rightwards in the rows of the first line, leaving out the last 20
    // columns of the view.
    const auto inkRightOf = [] (juce::Component& view, int x)
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        {
            // The inner block ends the Graphics before the pixels are read.
            juce::Graphics g (image);
            view.paintEntireComponent (g, false);
        }
        int ink = 0;
        for (int y = 2; y < 18; ++y)
            for (auto px = x; px < view.getWidth() - 20; ++px)
                ink += image.getPixelAt (px, y).getBrightness() < 0.5f ? 1 : 0;
        return ink;
    };

    InputListEditor editor;
    editor.setColour (InputListEditor::backgroundColourId, juce::Colours::white);
    editor.setColour (InputListEditor::textColourId, juce::Colours::black);
    editor.setSize (300, 60);
    editor.setText (text);
    // A caret drawn in the text colour would count as ink and could hide a missing letter.
    editor.setCaretVisible (false);
    const auto beforeX = editor.getCaretRectangleForCharIndex (text.length() - 1).getX();
    const auto endX = editor.getCaretRectangleForCharIndex (text.length()).getX();
    EXPECT_GT (endX, beforeX);
    EXPECT_GT (inkRightOf (editor, beforeX + 1), 3);

    LogView log;
    log.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    log.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    log.setSize (300, 60);
    log.setText (text);
    const juce::Font font (14.0f);
    // The log's text starts after its gutter; its last letter's place is found
    // from the widths.
    const auto withoutLast = LineGlyphs::widthOf (font, text.dropLastCharacters (1));
    // With a font height of 14 the gutter is 12.6, rounded to 13, and the border makes it 14. This
    // has to follow LogView's own layout.
    const auto gutterAndBorder = juce::roundToInt (font.getHeight() * 0.9f) + 1;
    EXPECT_GT (inkRightOf (log, gutterAndBorder + juce::roundToInt (withoutLast) + 1), 3);
}
