/*
 * Tests the log view through its public calls and through hand-made key and mouse events, with no
 * window. One test compares the stored text and its counts, one checks which part is scrolled into
 * view, and one follows the selection. The scroll position is not read directly: a click at a
 * known height selects the line shown there, and the selection then tells its index.
 */
#include "LogView.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray numberedLines (int count)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add ("/music/take " + juce::String (i) + ".flac    =>    /music/take " + juce::String (i) + "_44100_16_1.wav");
    return lines;
}

/** The line a click at height y selects. */
int lineClickedAt (LogView& view, float y)
{
    const juce::Point<float> at (10.0f, y);
    // The view is both the event's target and its origin, so the position is already in its own
    // coordinates. One click and no drag selects a single line.
    view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), at, juce::Time(), 1, false));
    return view.getSelectedLines().getStart();
}
} // namespace

TEST (LogView, TextIsKeptAsAppendedWithItsLineBreaks)
{
    struct Case
    {
        std::vector<const char*> appends;
        const char* text;
        int lines;
    };

    // The line count is the number of line breaks plus one, so an empty log has 1 line and "one
    // and more\n" has 2. Appending continues the last line unless the text brings its own break.
    const Case cases[] = {
        { {}, "", 1 },
        { { "\nfirst", "\nsecond" }, "\nfirst\nsecond", 3 },
        { { "one", " and more", "\n" }, "one and more\n", 2 },
        { { "\n\nall done!\nYou can check" }, "\n\nall done!\nYou can check", 4 },
        { { "\xe6\x97\xa5\xe6\x9c\xac\n\xc3\xa9t\xc3\xa9" }, "\xe6\x97\xa5\xe6\x9c\xac\n\xc3\xa9t\xc3\xa9", 2 },
    };

    for (const auto& c : cases)
    {
        LogView view;
        for (const auto* text : c.appends)
            view.appendText (juce::String::fromUTF8 (text));

        const auto expected = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (view.getText(), expected);
        EXPECT_EQ (view.getNumLines(), c.lines) << expected;
        // Both lengths count characters, not UTF-8 bytes, which matters for the last case.
        EXPECT_EQ (view.getTotalNumChars(), expected.length()) << expected;
    }

    LogView view;
    view.appendText ("old\nlines");
    view.clear();
    EXPECT_EQ (view.getText(), "");
    view.setText ("\nnew");
    EXPECT_EQ (view.getText(), "\nnew");
}

TEST (LogView, FollowsTheEndUnlessScrolledBack)
{
    LogView view;
    view.setBounds (0, 0, 400, 200);
    const auto lines = numberedLines (100000);
    view.appendText ("\n" + lines.joinIntoString ("\n"));
    EXPECT_EQ (view.getNumLines(), 100001);

    // The end is in view.
    EXPECT_GT (lineClickedAt (view, 100.0f), 100000 - 20);

    // Home scrolls back; appending then leaves the view where the user is.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    view.appendText ("\nmore");
    EXPECT_EQ (lineClickedAt (view, 5.0f), 0);

    // End goes back to the end, and new lines are followed again.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    view.appendText ("\nlast\nand last");
    // The margin of 20 lines leaves room for the font's height, as the click lands halfway down a
    // view 200 high.
    EXPECT_GT (lineClickedAt (view, 100.0f), view.getNumLines() - 20);
}

TEST (LogView, SelectionCoversWholeLinesAndExtends)
{
    LogView view;
    view.setBounds (0, 0, 400, 200);
    view.appendText (numberedLines (5).joinIntoString ("\n"));

    // Both ends of the range are line indices and inclusive, unlike the usual juce::Range: (-1,
    // -1) is no selection, and (0, 4) is all five lines.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (-1, -1));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (0, 4));

    // Shift+Down from a single line extends it; Down alone moves it.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    // Up starts from the far end of the selection: 4 becomes 3, and the rest is dropped.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (3, 3));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (2, 3));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // The moving end stood at 2 after the extension, so Down takes it to 3 and collapses the range
    // there.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (3, 3));
}
