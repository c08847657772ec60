#include "EntryMarkPainter.h"
#include "InputListEditor.h"
#include "LineGlyphs.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour red (0xffff0000), blue (0xff0000ff), white (0xffffffff);

/** The list in plain colours: red text, white text on blue when selected,
    so that a pixel tells which copy of a glyph it is from. */
struct ColouredList
{
    ColouredList (int width = 400, int height = 120)
    {
        editor.setColour (InputListEditor::backgroundColourId, white);
        editor.setColour (InputListEditor::textColourId, red);
        editor.setColour (InputListEditor::highlightColourId, blue);
        editor.setColour (InputListEditor::highlightedTextColourId, white);
        editor.setColour (InputListEditor::outlineColourId, white);
        editor.setSize (width, height);
    }

    juce::Image paint (float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale), juce::roundToInt ((float) editor.getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, false);
        return image;
    }

    /** Where a range of one line is, in the image painted at this scale. */
    juce::Rectangle<int> boundsOf (juce::Range<int> range, float scale)
    {
        return (editor.getTextBounds (range).getBounds().toFloat() * scale).getSmallestIntegerContainer();
    }

    InputListEditor editor;
};

int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int found = 0;
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            found += test (image.getPixelAt (x, y)) ? 1 : 0;
    return found;
}

bool hasRed (juce::Colour c) { return (int) c.getRed() > (int) c.getGreen() + 24; }
} // namespace

TEST (InputListDrawing, SelectedTextIsDrawnOnceInTheSelectionsColourWhereThePlainTextIs)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ColouredList list;
        list.editor.setText ("/music/some album/track one.flac\n/music/two.flac");
        const auto plain = list.paint (scale);

        // "some album/track" selected in the first line.
        const juce::Range<int> selected (7, 23);
        list.editor.setHighlightedRegion (selected);
        const auto painted = list.paint (scale);
        // Inside, clear of the glyphs either side that may reach over.
        const auto area = list.boundsOf (selected, scale).reduced (juce::roundToInt (2 * scale), 0);
        ASSERT_FALSE (area.isEmpty());

        // No trace of the red text under the white, and the white is there
        // (over the highlight at half strength, the list not focused: a
        // pixel more than half covered by a white glyph is over 191 green).
        EXPECT_EQ (count (painted, area, hasRed), 0);
        const auto whiteInk = count (painted, area, [] (juce::Colour c)
                                     { return c.getGreen() > 191; });
        EXPECT_GT (whiteInk, 20);

        // Each white glyph pixel is where the red glyph was drawn unselected.
        int moved = 0;
        for (auto y = area.getY(); y < area.getBottom(); ++y)
            for (auto x = area.getX(); x < area.getRight(); ++x)
                moved += (painted.getPixelAt (x, y).getGreen() > 191) != (plain.getPixelAt (x, y).getGreen() < 128) ? 1 : 0;
        EXPECT_LT (moved, whiteInk / 10);

        // The rest of the line keeps its red text on white.
        const auto after = list.boundsOf ({ 23, 32 }, scale).reduced (juce::roundToInt (2 * scale), 0);
        EXPECT_GT (count (painted, after, hasRed), 10);
        EXPECT_EQ (count (painted, after, [] (juce::Colour c)
                          { return c.getBlue() > c.getRed() + 60; }),
                   0);
    }
}

TEST (InputListDrawing, EachMarkIsDrawnInItsLinesGutterAndFollowsItsLine)
{
    ColouredList list;
    list.editor.setText ("/a.flac\n/b.flac\n/c.flac\n/d.flac");
    const auto textLeftBefore = list.editor.getCaretRectangleForCharIndex (0).getX();

    EntryMark failed;
    failed.state = EntryMark::State::notConverted;
    failed.reason = "cannot read the file";
    list.editor.setLineMark (2, failed);

    // The gutter opens at the left and the text moves over for it.
    const auto textLeft = list.editor.getCaretRectangleForCharIndex (0).getX();
    EXPECT_GT (textLeft, textLeftBefore);

    const auto rowOf = [&] (int line)
    {
        const auto caret = list.editor.getCaretRectangleForCharIndex (list.editor.getText().indexOf ("/" + juce::String::charToString ((juce::juce_wchar) ('a' + line))));
        return juce::Rectangle<int> (1, caret.getY(), textLeft - 4, caret.getHeight());
    };
    const auto isMarkRed = [] (juce::Colour c)
    { return std::abs ((int) c.getRed() - (int) EntryMarkPainter::notConvertedColour.getRed()) < 40 && c.getGreen() < 120 && c.getBlue() < 120; };

    auto image = list.paint();
    EXPECT_GT (count (image, rowOf (2), isMarkRed), 5);
    for (const auto line : { 0, 1, 3 })
        EXPECT_EQ (count (image, rowOf (line), isMarkRed), 0) << line;

    // A line added above moves the marked line down, and its mark with it;
    // the batch still names it by the index it had.
    list.editor.setCaretPosition (0);
    list.editor.insertAtCaret ("/new.flac\n");
    EXPECT_EQ (list.editor.getLineMark (3).state, EntryMark::State::notConverted);
    EXPECT_EQ (list.editor.getLineMark (2).state, EntryMark::State::none);

    EntryMark written;
    written.state = EntryMark::State::written;
    list.editor.setLineMark (3, written);
    EXPECT_EQ (list.editor.getLineMark (4).state, EntryMark::State::written);

    // Lines appended at the end of the last keep every mark; an edited line
    // loses its own.
    list.editor.moveCaretToEnd();
    list.editor.insertAtCaret ("\n/e.flac");
    EXPECT_EQ (list.editor.getLineMark (4).state, EntryMark::State::written);
    list.editor.setHighlightedRegion ({ list.editor.getText().indexOf ("/c.flac"), list.editor.getText().indexOf ("/c.flac") + 2 });
    list.editor.insertAtCaret ("/x");
    EXPECT_EQ (list.editor.getLineMark (3).state, EntryMark::State::none);
    EXPECT_EQ (list.editor.getLineMark (4).state, EntryMark::State::written);

    list.editor.clearLineMarks();
    EXPECT_EQ (list.editor.getCaretRectangleForCharIndex (0).getX(), textLeftBefore);

    // A Clear takes the marks with the lines, and the gutter with them.
    list.editor.setLineMark (1, written);
    list.editor.clear();
    EXPECT_EQ (list.editor.getCaretRectangleForCharIndex (0).getX(), textLeftBefore);
    EXPECT_TRUE (list.editor.undo());
    EXPECT_EQ (list.editor.getLineMark (1).state, EntryMark::State::none);
}

TEST (InputListDrawing, EveryStateIsDrawnAndTheConvertingShareShows)
{
    using State = EntryMark::State;
    const auto inkIn = [] (const EntryMark& mark, float size)
    {
        juce::Image image (juce::Image::ARGB, (int) size, (int) size, true);
        {
            juce::Graphics g (image);
            EntryMarkPainter::draw (g, mark, { size, size });
        }
        return count (image, image.getBounds(), [] (juce::Colour c)
                      { return c.getAlpha() > 60; });
    };

    for (const auto size : { 13.0f, 26.0f })
    {
        SCOPED_TRACE (size);
        EXPECT_EQ (inkIn ({ State::none, 0.0f, {} }, size), 0);
        for (const auto state : { State::waiting, State::converting, State::written, State::alreadyThere, State::notConverted, State::stopped })
            EXPECT_GT (inkIn ({ state, 0.0f, {} }, size), 2) << (int) state;

        const auto quarter = inkIn ({ State::converting, 0.25f, {} }, size);
        const auto most = inkIn ({ State::converting, 0.9f, {} }, size);
        EXPECT_GT (quarter, inkIn ({ State::converting, 0.0f, {} }, size));
        EXPECT_GT (most, quarter);
    }
}

TEST (InputListDrawing, ANotConvertedLineTellsItsReasonUnderTheMouse)
{
    ColouredList list;
    list.editor.setText ("/a.flac\n/b.flac");
    EntryMark failed;
    failed.state = EntryMark::State::notConverted;
    failed.reason = "cannot read the file";
    list.editor.setLineMark (1, failed);
    EntryMark written;
    written.state = EntryMark::State::written;
    list.editor.setLineMark (0, written);

    // At a point of each line: the real pointer would be the display's,
    // which other tests share.
    const auto hover = [&] (int line)
    { return list.editor.getTooltipAt (list.editor.getCaretRectangleForCharIndex (line * 8).getCentre()); };

    EXPECT_EQ (hover (1), "cannot read the file");
    EXPECT_EQ (hover (0), "");
}
