#pragma once

#include "ChosenStream.h"
#include "ConversionOutcome.h"

#include <juce_core/juce_core.h>

/** The log's line for each entry of a batch; translated.

    Pure functions: callable from any thread. */
class LogLine
{
public:
    /** What a line tells of its entry, so a view can set failures apart. */
    enum class Kind
    {
        written, // an output was written (converted, or copied as it was)
        unchanged, // nothing needed doing: the input or its output is already there
        failed, // nothing was written: not converted, stopped or never started
        summary // the batch's closing count
    };

    static Kind kindOf (ConversionOutcome outcome);

    /** The line for one entry and what became of it; control characters
        in the names escaped (DisplayText). An output written from one of
        several audio streams says which: "entry    =>    output    audio
        stream 2 (eng)". One whose output name belongs to another input
        names that input (`otherEntry`) after the reason. One written without
        the input's cover, too large to keep, says so at its end. */
    static juce::String make (const juce::String& entry, const juce::String& outputPath, ConversionOutcome outcome, const ChosenStream& stream = {}, const juce::String& otherEntry = {}, bool coverLeftOut = false);

    /** What an output written left out of its input's chunks, after a gap
        ("    1 sampler loop dropped: past the end"); empty where nothing
        was, or nothing written. */
    static juce::String carriedChunkNotes (ConversionOutcome outcome, int loopsDropped, int chunksTooLarge);

    /** The line for an entry that a Stop kept from starting. */
    static juce::String makeNotStarted (const juce::String& entry);

    /** Between an entry and its output: "entry    =>    output". */
    static constexpr const char* arrow = "    =>    ";
    /** Before a reason: "entry    reason", "entry    =>    output    reason". */
    static constexpr const char* gap = "    ";
};
