/*
 * Checks how counts of conversion outcomes become words. Counts are set directly or fed through
 * add and addCounts, then read back as describe (the summary) and statusText (the status row). The
 * expected texts are exact, so a reworded message fails here. One test swaps JUCE's process-wide
 * translations and puts them back before others compare English.
 */
#include "BatchTally.h"
#include "EmbeddedData.h"

#include <gtest/gtest.h>

TEST (BatchTally, StatusNamesWhatHappened)
{
    struct Case
    {
        // Same order as the initialisers: { 4, 1, 26, 6, 0, 0 } has 1 input already in the target
        // form, which the status leaves out.
        int written, alreadyThere, exists, notConverted, stoppedEntries, notStarted;
        const char* status;
    };

    // An output that was already there is no failure, and is not counted as one.
    const Case cases[] = {
        { 0, 0, 0, 0, 0, 0, "nothing to convert" },
        { 5, 0, 0, 0, 0, 0, "all done" },
        { 0, 3, 0, 0, 0, 0, "all done" },
        { 2, 3, 0, 0, 0, 0, "all done" },
        { 0, 0, 26, 6, 0, 0, "done: 26 already there, 6 not converted" },
        { 0, 0, 26, 0, 0, 0, "done: 26 already there" },
        { 0, 0, 0, 6, 0, 0, "done: 6 not converted" },
        { 4, 1, 26, 6, 0, 0, "done: 4 written, 26 already there, 6 not converted" },
        { 4, 0, 0, 1, 0, 0, "done: 4 written, 1 not converted" },
        { 4, 0, 2, 1, 1, 0, "stopped" },
        { 4, 0, 0, 0, 0, 3, "stopped" },
    };

    for (const auto& c : cases)
    {
        BatchTally tally;
        tally.written = c.written;
        tally.alreadyThere = c.alreadyThere;
        tally.exists = c.exists;
        tally.notConverted = c.notConverted;
        tally.stoppedEntries = c.stoppedEntries;
        tally.notStarted = c.notStarted;

        EXPECT_EQ (tally.statusText(), c.status) << c.status;
    }
}

TEST (BatchTally, EveryFailureCountsAsNotConverted)
{
    // Walks the enum by integer value, so an outcome added between these two is tested with no
    // edit here.
    for (auto outcome = (int) ConversionOutcome::noSuchFile; outcome <= (int) lastConversionOutcome; ++outcome)
    {
        // Lies inside the range but counts as written; the next test covers it.
        if ((ConversionOutcome) outcome == ConversionOutcome::copiedInTargetForm)
            continue;

        // A new tally for each outcome, so a total of 1 shows it was counted exactly once.
        BatchTally tally;
        tally.add ((ConversionOutcome) outcome);
        EXPECT_EQ (tally.notConverted, 1) << outcome;
        EXPECT_EQ (tally.total(), 1) << outcome;
    }
}

TEST (BatchTally, ACopyInTheTargetFormIsAFileWritten)
{
    // The user got a file in the output folder: it is no failure, and no
    // "already there", which tells of a file the run left alone.
    BatchTally tally;
    tally.add (ConversionOutcome::written);
    tally.add (ConversionOutcome::copiedInTargetForm);
    tally.add (ConversionOutcome::outputExists);

    EXPECT_EQ (tally.written, 2);
    // A part of written, not an addition to it: two files written, one of them a copy.
    EXPECT_EQ (tally.copied, 1);
    EXPECT_EQ (tally.alreadyThere, 0);
    EXPECT_EQ (tally.notDone(), 1);
    EXPECT_EQ (tally.describe(), "written: 2, already there: 1");
    EXPECT_EQ (tally.statusText(), "done: 2 written, 1 already there");
}

TEST (BatchTally, SummaryAndStatusGiveEachCountItsOwnWords)
{
    // "already there" is an output found at its name, in the summary as in
    // the status row; an input already in the target format has other words.
    // A Chinese table joins with its own full-width marks.
    struct Case
    {
        const char* table;
        const char* summary;
        const char* status;
    };

    const Case cases[] = {
        { nullptr,
          "written: 1, already in the target format: 2, already there: 3, not converted: 4",
          "done: 1 written, 3 already there, 4 not converted" },
        { EmbeddedData::languageCN_txt,
          "已写入：1，已是目标格式：2，输出已存在：3，没有转换：4",
          "完成：1 个已写入，3 个输出已存在，4 个没有转换" },
        { EmbeddedData::languageTW_txt,
          "已寫入：1，已是目標格式：2，輸出已存在：3，沒有轉換：4",
          "完成：1 個已寫入，3 個輸出已存在，4 個沒有轉換" },
    };

    for (const auto& c : cases)
    {
        // JUCE takes ownership of the mappings, so nothing here deletes them. With a null table
        // the English source strings are used.
        if (c.table != nullptr)
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String (juce::CharPointer_UTF8 (c.table)), false));

        BatchTally tally;
        tally.written = 1;
        tally.alreadyThere = 2;
        tally.exists = 3;
        tally.notConverted = 4;

        EXPECT_EQ (tally.describe(), juce::String (juce::CharPointer_UTF8 (c.summary)));
        EXPECT_EQ (tally.statusText(), juce::String (juce::CharPointer_UTF8 (c.status)));

        // The mappings are global: left in place, they would turn the next case's or test's texts
        // into this language.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}

TEST (BatchTally, ARunOfSeveralBatchesAddsTheirCounts)
{
    BatchTally first, second, run;
    first.add (ConversionOutcome::written);
    first.add (ConversionOutcome::damagedInput);
    first.firstWritten = "/a/one_44100_16_1.wav";
    second.add (ConversionOutcome::copiedInTargetForm);
    second.add (ConversionOutcome::stopped);
    ++second.notStarted;
    second.firstWritten = "/a/two_44100_16_1.wav";

    run.addCounts (first);
    run.addCounts (second);

    // The copy counts as written beside the first batch's file; the 2 not converted are the
    // damaged input and the stopped one.
    EXPECT_EQ (run.describe(), "written: 2, not converted: 2, not started: 1");
    EXPECT_EQ (run.copied, 1);
    EXPECT_TRUE (run.wasStopped());
    // The second batch's path does not replace the one already held.
    EXPECT_EQ (run.firstWritten, first.firstWritten);
}
