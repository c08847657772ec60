/*
 * Tests the text model behind the input list without any panel or window. A text is set, edited
 * through character positions, and then read back as text, lines and caret. Undo and redo are
 * checked against the same expectations as the edit itself, and the word steps and the line-change
 * callback are checked on short texts whose positions can be counted by hand. Lines are numbered
 * from 0, and a line break takes up one position.
 */
#include "InputListText.h"

#include <gtest/gtest.h>

namespace
{
// One character in four UTF-8 bytes, so a count of bytes or of UTF-16 units gives wrong places in
// the test that uses it.
const auto smile = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");

struct EditCase
{
    const char* name;
    const char* text;
    // Selected before the edit, and expected back after undo. insertLines() takes no positions and
    // works on this selection; edit() is given its own.
    juce::Range<int> selection;
    std::function<void (InputListText&)> edit;
    const char* expected;
    // The caret is a position in the whole text and is checked after the edit and again after
    // redo. An empty text still counts as one line.
    int linesAfter, caretAfter;
};

// Positions count the text after breaks are made one character. In the second case
// "\r\n/b.wav\r/c.wav" goes in as 14 characters, not 15 plus a pair, so the caret ends at 6 + 14 =
// 20. In the fourth, the empty last entry supplies the break before "/d.wav": 14 characters from 7
// give 21.
const EditCase editCases[] = {
    { "a line break splits a line", "/a.wav/b.wav", { 6, 6 }, [] (InputListText& t)
      { t.edit (6, 6, "\n", false); },
      "/a.wav\n/b.wav",
      2,
      7 },
    { "breaks of other systems become one", "/a.wav", { 6, 6 }, [] (InputListText& t)
      { t.edit (6, 6, "\r\n/b.wav\r/c.wav", false); },
      "/a.wav\n/b.wav\n/c.wav",
      3,
      20 },
    { "a removal across lines joins them", "/a.wav\n/b.wav\n/c.wav", { 3, 15 }, [] (InputListText& t)
      { t.edit (3, 15, {}, false); },
      "/a.c.wav",
      1,
      3 },
    { "lines replace the selection", "/a.wav\n/d.wav", { 7, 7 }, [] (InputListText& t)
      { t.insertLines ({ "/b.wav", "/c.wav", "" }); },
      "/a.wav\n/b.wav\n/c.wav\n/d.wav",
      4,
      21 },
    { "one line in the middle of another", "/a.wav", { 1, 2 }, [] (InputListText& t)
      { t.insertLines ({ "music/x" }); },
      "/music/x.wav",
      1,
      8 },
    { "the whole text cleared", "/a.wav\n/b.wav", { 0, 13 }, [] (InputListText& t)
      { t.edit (0, t.getTotalNumChars(), {}, false); },
      "",
      1,
      0 },
};
} // namespace

TEST (InputListText, EditsChangeTheLinesAndUndoAndRedoThemWithTheCaret)
{
    for (const auto& c : editCases)
    {
        SCOPED_TRACE (c.name);
        InputListText text;
        text.setText (c.text);
        text.select (c.selection.getStart(), c.selection.getEnd());

        c.edit (text);
        EXPECT_EQ (text.getText(), c.expected);
        EXPECT_EQ (text.getTotalNumChars(), juce::String (c.expected).length());
        EXPECT_EQ (text.getNumLines(), c.linesAfter);
        EXPECT_EQ (text.getCaret(), c.caretAfter);

        ASSERT_TRUE (text.undo());
        EXPECT_EQ (text.getText(), c.text);
        EXPECT_EQ (text.getSelection(), c.selection);
        // One undo must use up the history: setText() and select() leave no step of their own, and
        // insertLines() counts as a single step.
        EXPECT_FALSE (text.canUndo());

        ASSERT_TRUE (text.redo());
        EXPECT_EQ (text.getText(), c.expected);
        EXPECT_EQ (text.getCaret(), c.caretAfter);
        EXPECT_FALSE (text.redo());
    }
}

TEST (InputListText, TypingIsOneStepUntilTheCaretMovesAndAnEditAfterUndoDropsRedo)
{
    InputListText text;
    text.setText ("/a.wav");
    text.moveCaretTo (6, false);

    for (const auto* typed : { "\n", "/", "b" })
        text.edit (text.getCaret(), text.getCaret(), typed, true);
    // The caret is already at the end, so this changes no position; the call alone closes the
    // typing step, which keeps ".w" apart from "/b".
    text.moveCaretTo (text.getTotalNumChars(), false);
    for (const auto* typed : { ".", "w" })
        text.edit (text.getCaret(), text.getCaret(), typed, true);
    EXPECT_EQ (text.getText(), "/a.wav\n/b.w");

    // ".w", then "/b" (the break ends a step of its own), then the break.
    ASSERT_TRUE (text.undo());
    EXPECT_EQ (text.getText(), "/a.wav\n/b");
    ASSERT_TRUE (text.undo());
    EXPECT_EQ (text.getText(), "/a.wav\n");
    ASSERT_TRUE (text.undo());
    EXPECT_EQ (text.getText(), "/a.wav");
    EXPECT_FALSE (text.undo());

    ASSERT_TRUE (text.redo());
    // The redone break is in the text, but "/b" and ".w" are still waiting to be redone; a fresh
    // edit must discard them.
    text.edit (0, 0, "x", false);
    EXPECT_FALSE (text.canRedo());
    EXPECT_EQ (text.getText(), "x/a.wav\n");
}

TEST (InputListText, PlacesCountCharactersAndEachBreakAsOne)
{
    InputListText text;
    // Three lines, the second with a character of two UTF-16 units.
    text.setText ("/a\n" + smile + "smile.flac\n/\xc3\xa9");
    ASSERT_EQ (text.getNumLines(), 3);
    EXPECT_EQ (text.getLineLength (1), 11);
    EXPECT_EQ (text.getTotalNumChars(), 3 + 12 + 2);

    struct Case
    {
        int index, line, column;
    };
    for (const auto& c : { Case { 0, 0, 0 }, Case { 2, 0, 2 }, Case { 3, 1, 0 }, Case { 4, 1, 1 }, Case { 14, 1, 11 }, Case { 15, 2, 0 }, Case { 17, 2, 2 }, Case { 99, 2, 2 } })
    {
        const auto place = text.placeOf (c.index);
        EXPECT_EQ (place.line, c.line) << c.index;
        EXPECT_EQ (place.column, c.column) << c.index;
        EXPECT_EQ (text.indexOf (place), juce::jmin (c.index, 17)) << c.index;
    }

    // Starts just after the two-unit character and runs over a break, so a wrong count on either
    // shifts the result.
    EXPECT_EQ (text.getTextInRange ({ 4, 16 }), "smile.flac\n/");
    // Past a line's end, a place is that line's end.
    EXPECT_EQ (text.indexOf ({ 0, 50 }), 2);
}

TEST (InputListText, WordStepsAndTheWordAroundAPlace)
{
    InputListText text;
    text.setText ("/music/first track.flac\n\n/x");

    EXPECT_EQ (text.wordEndAfter (1), 6);
    // "first" ends at 12, but a step forward also passes the space and stops where "track" starts.
    EXPECT_EQ (text.wordEndAfter (7), 13);
    EXPECT_EQ (text.wordStartBefore (13), 7);
    // The slash at 6 is a step of its own, not part of "music" or "first".
    EXPECT_EQ (text.wordStartBefore (7), 6);
    // At a line's edge, a step crosses the break.
    EXPECT_EQ (text.wordStartBefore (24), 23);
    EXPECT_EQ (text.wordEndAfter (23), 24);

    EXPECT_EQ (text.getTextInRange (text.wordAround (15)), "track");
    EXPECT_EQ (text.getTextInRange (text.wordAround (18)), ".");
    // Position 24 is the empty middle line, which has no word to take.
    EXPECT_TRUE (text.wordAround (24).isEmpty());
}

TEST (InputListText, EachReplacementTellsWhichLinesItChanged)
{
    InputListText text;
    std::vector<InputListText::Replaced> told;
    text.onReplaced = [&told] (const InputListText::Replaced& r)
    { told.push_back (r); };

    text.setText ("/a\n/b\n/c");
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].inserted, 3);

    struct Case
    {
        const char* name;
        int start, end;
        const char* inserted;
        // The change is told as whole lines: from firstLine, removed old lines give way to
        // insertedLines new ones, counting lines altered only in part. Joining "/a" and "/b" is
        // thus 2 removed and 1 inserted.
        int firstLine, removed, insertedLines;
        // True when the first line told has the same text as before: adding after "/b" keeps it,
        // splitting it into "/" and "b" does not.
        bool firstKept;
    };
    const Case cases[] = {
        { "lines added at a line's end", 5, 5, "\n/d\n/e", 1, 1, 3, true },
        { "a line break typed in a line", 4, 4, "\n", 1, 1, 2, false },
        { "two lines joined", 2, 3, "", 0, 2, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        text.setText ("/a\n/b\n/c");
        // setText() reports a replacement too, so it is dropped before the edit is counted.
        told.clear();
        text.edit (c.start, c.end, c.inserted, false);
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].firstLine, c.firstLine);
        EXPECT_EQ (told[0].removed, c.removed);
        EXPECT_EQ (told[0].inserted, c.insertedLines);
        EXPECT_EQ (told[0].firstKept, c.firstKept);

        // The undo tells the way back.
        told.clear();
        text.undo();
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].removed, c.insertedLines);
        EXPECT_EQ (told[0].inserted, c.removed);
    }
}
