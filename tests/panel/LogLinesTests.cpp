/*
 * Tests the log's text model without a view: lines with a mark each, places counted in characters,
 * and a selection of whole lines. Texts are built up by appending, then read back by line, by
 * index and by range. A line break counts as one character throughout.
 */
#include "LogLines.h"

#include <gtest/gtest.h>

using Mark = LogLines::Mark;

TEST (LogLines, TextAndLinesArriveWithTheirMarksAndCountedCharacters)
{
    LogLines log;
    EXPECT_EQ (log.appendText ("start"), 0);
    EXPECT_EQ (log.appendText (" of it\nsecond"), 0);
    // Lines with breaks in them are several lines with the one mark.
    EXPECT_EQ (log.appendLines ({ "/a.flac    not converted: why", "/b.flac\n/c.flac" }, { Mark::failed, Mark::written }), 2);
    EXPECT_EQ (log.appendText ("\n"), 4);

    ASSERT_EQ (log.getNumLines(), 6);
    EXPECT_EQ (log.getText(), "start of it\nsecond\n/a.flac    not converted: why\n/b.flac\n/c.flac\n");
    EXPECT_EQ (log.getTotalNumChars(), log.getText().length());

    const Mark expected[] = { Mark::plain, Mark::plain, Mark::failed, Mark::written, Mark::written, Mark::plain };
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ (log.getMark (line), expected[line]) << line;
    EXPECT_EQ (log.getMark (6), Mark::plain);

    // Places and ranges, each break one character.
    EXPECT_EQ (log.getLineStart (2), 19);
    EXPECT_EQ (log.getLineOfIndex (18), 1);
    EXPECT_EQ (log.getLineOfIndex (19), 2);
    EXPECT_EQ (log.getTextInRange ({ 16, 21 }), "nd\n/a");
    EXPECT_EQ (log.getTextInRange ({ 0, 999 }), log.getText());

    log.setText ("x\ny");
    EXPECT_EQ (log.getNumLines(), 2);
    EXPECT_EQ (log.getMark (1), Mark::plain);
    EXPECT_EQ (log.getLineStart (1), 2);
}

TEST (LogLines, SelectionIsOfWholeLinesAndStaysInTheText)
{
    LogLines log;
    log.setText ("one\ntwo\nthree\nfour");
    // A pair of -1 means no selection. Other ranges include both ends, so (0, 2) is three lines.
    EXPECT_EQ (log.getSelectedLines(), juce::Range<int> (-1, -1));
    EXPECT_EQ (log.getSelectedText(), "");

    log.moveCursorTo (2, true); // nothing to extend: a line of its own
    EXPECT_EQ (log.getSelectedLines(), juce::Range<int> (2, 2));
    log.moveCursorTo (0, true);
    EXPECT_EQ (log.getSelectedLines(), juce::Range<int> (0, 2));
    EXPECT_EQ (log.getSelectedText(), "one\ntwo\nthree");
    log.moveCursorTo (9, false);
    EXPECT_EQ (log.getSelectedLines(), juce::Range<int> (3, 3));

    log.select (-4, 1);
    EXPECT_EQ (log.getSelectedLines(), juce::Range<int> (0, 1));
    log.selectAll();
    EXPECT_EQ (log.getSelectedText(), log.getText());

    log.setText ("new");
    EXPECT_EQ (log.getSelectedLines(), juce::Range<int> (-1, -1));
}
