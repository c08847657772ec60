/*
 * Pins the exact text that LogLine builds from two paths and a ConversionOutcome, so a change of
 * spacing or wording fails here. Fixed lines are compared first, then a loop over the enum values
 * checks that no two reasons read alike.
 */
#include "LogLine.h"

#include <gtest/gtest.h>

TEST (LogLine, LogLinesNameEveryOutcome)
{
    EXPECT_EQ (LogLine::make ("/a/in.mp3", "/a/in_44100_16_2.wav", ConversionOutcome::written),
               "/a/in.mp3    =>    /a/in_44100_16_2.wav");
    EXPECT_EQ (LogLine::make ("/a/in.mp3", "/a/in_44100_16_2.wav", ConversionOutcome::outputExists),
               "/a/in.mp3    =>    /a/in_44100_16_2.wav    exists not convert");
    EXPECT_EQ (LogLine::make ("/a/in.wav", "/a/in_44100_16_2.wav", ConversionOutcome::alreadyInTargetForm),
               "/a/in.wav    already in the target format, nothing written");
    EXPECT_EQ (LogLine::make ("/a/in.wav", "/out/in_44100_16_2.wav", ConversionOutcome::copiedInTargetForm),
               "/a/in.wav    =>    /out/in_44100_16_2.wav    already in the target format, copied");
    // The optional arguments add their parts after the output path, each set off by four spaces:
    // the stream as number and language, then the cover note for the final true.
    EXPECT_EQ (LogLine::make ("/a/in.mka", "/a/in_44100_16_2.wav", ConversionOutcome::written, { 2, "eng" }, {}, true),
               "/a/in.mka    =>    /a/in_44100_16_2.wav    audio stream 2 (eng)    cover left out: larger than 16 MiB");
    EXPECT_EQ (LogLine::kindOf (ConversionOutcome::copiedInTargetForm), LogLine::Kind::written);
    EXPECT_EQ (LogLine::make ("/a/in.ogg", "/a/in_44100_16_2.wav", ConversionOutcome::damagedInput),
               "/a/in.ogg    not converted: the file is damaged or truncated");
    EXPECT_EQ (LogLine::makeNotStarted ("/a/in.ogg"), "/a/in.ogg    not started: stopped");
    EXPECT_EQ (LogLine::make ("in.wav", {}, ConversionOutcome::notAbsolutePath),
               "in.wav    not converted: not a full path");

    // Every outcome but a written file says why in words of its own.
    juce::StringArray reasons;
    for (auto outcome = (int) ConversionOutcome::alreadyInTargetForm; outcome <= (int) ConversionOutcome::stopped; ++outcome)
        reasons.addIfNotAlreadyThere (LogLine::make ("/a", "/b", (ConversionOutcome) outcome));
    // With alreadyInTargetForm at 1, the loop makes as many lines as the value of stopped, so the
    // sizes match only if addIfNotAlreadyThere skipped none as a duplicate.
    EXPECT_EQ (reasons.size(), (int) ConversionOutcome::stopped);
}
