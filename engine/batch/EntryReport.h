#pragma once

#include "ConversionOutcome.h"
#include "FilePath.h"

#include <juce_core/juce_core.h>

/** What became of one entry of a batch, for a front end that reports more
    than the log line (the command line's JSON). */
struct EntryReport
{
    juce::String input; // the entry as given, or its path as shown where the path is no text
    juce::String output; // where its output goes, as shown; empty for an entry that is no full path
    FilePath inputPath, outputPath; // their bytes
    ConversionOutcome outcome = ConversionOutcome::stopped;
    bool started = true; // false: a Stop kept it from starting
    juce::int64 frames = 0; // of the output written; 0 when none was
    int sampleRate = 0; // of the output
    juce::String sameOutputAs = {}; // the other input, as shown, whose output name this one has (sameOutputAsAnotherInput)
};
