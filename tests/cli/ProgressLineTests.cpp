#include "ProgressLine.h"
#include "TerminalColumns.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (TerminalColumns, WideCharactersTakeTwoAndMarksNone)
{
    const std::pair<const char*, int> cases[] = {
        { "song.flac", 9 },
        { "中文.flac", 9 },
        { "한국어", 6 },
        { "e\xcc\x81te", 3 }, // e + combining acute
        { "ｆｕｌｌ", 8 },
        { "", 0 },
    };

    for (const auto& [text, columns] : cases)
        EXPECT_EQ (TerminalColumns::of (utf8 (text)), columns) << text;
}

TEST (TerminalColumns, CutsWholeCharactersToTheWidth)
{
    struct Case
    {
        const char* text;
        int columns;
        const char* expected;
    };

    const Case cases[] = {
        { "song.flac", 9, "song.flac" },
        { "songs.flac", 8, "songs..." },
        // A wide character that would straddle the edge is left out whole.
        { "中文名字.flac", 8, "中文..." },
        { "中文名字.flac", 7, "中文..." },
        // A mark goes with the letter it is on, or not at all.
        { "cafe\xcc\x81s.wav", 7, "cafe\xcc\x81..." },
        { "cafe\xcc\x81s.wav", 6, "caf..." },
        { "abcdef", 2, ".." },
        { "abcdef", 0, "" },
    };

    for (const auto& c : cases)
    {
        const auto cut = TerminalColumns::cut (utf8 (c.text), c.columns);
        EXPECT_EQ (cut, utf8 (c.expected)) << c.text << " in " << c.columns;
        EXPECT_LE (TerminalColumns::of (cut), c.columns) << c.text;
    }
}

TEST (ProgressLine, TellsTheRunAndTheFilesInFlightWithinTheWidth)
{
    struct Case
    {
        int done, known;
        double share;
        std::optional<double> left;
        juce::StringArray inFlight;
        int columns;
        const char* expected;
    };

    const Case cases[] = {
        { 0, 1, 0.374, std::nullopt, { "long take.flac" }, 80, "converting 0 / 1 (37%): long take.flac" },
        { 3, 120, 0.02, 125.0, { "a.flac", "b.mp3" }, 80, "converting 3 / 120 (2%), 2:05 left: a.flac, b.mp3" },
        { 1, 4, 0.5, 3 * 3600.0 + 0.2, { "x.wav" }, 80, "converting 1 / 4 (50%), 3:00:01 left: x.wav" },
        // The names give way first, cut by columns.
        { 3, 120, 0.02, 125.0, { "a.flac", "b.mp3" }, 44, "converting 3 / 120 (2%), 2:05 left: a.fla..." },
        { 0, 2, 0.0, std::nullopt, { utf8 ("中文很長的名字.flac") }, 36, "converting 0 / 2 (0%): 中文很長的..." },
        // No room worth showing a name in.
        { 3, 120, 0.02, 125.0, { "a.flac" }, 38, "converting 3 / 120 (2%), 2:05 left" },
        // A terminal narrower than the count: the count is cut too.
        { 3, 120, 0.02, 125.0, { "a.flac" }, 12, "convertin..." },
        // All done: no time left.
        { 5, 5, 1.0, 0.0, {}, 80, "converting 5 / 5 (100%)" },
    };

    for (const auto& c : cases)
    {
        ProgressLine::State state;
        state.entriesDone = c.done;
        state.entriesKnown = c.known;
        state.shareOfWork = c.share;
        state.secondsLeft = c.left;
        state.inFlight = c.inFlight;

        const auto line = ProgressLine::make (state, c.columns);
        EXPECT_EQ (line, utf8 (c.expected)) << c.expected;
        EXPECT_LE (TerminalColumns::of (line), c.columns) << c.expected;
    }
}
