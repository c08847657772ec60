#pragma once

#include "ChosenStream.h"
#include "ConversionOutcome.h"

/** The result of one call to convertToWav.

    `file` keeps the classic meaning: the output file when one was written,
    the input file when it already has the target form, or an empty File
    when nothing usable came of the call. `outcome` says which and why. */
struct ConversionResult
{
    juce::File file;
    ConversionOutcome outcome = ConversionOutcome::cannotRead;

    /** The frames of the output written; 0 when none was. */
    juce::int64 frames = 0;

    /** Of an output written: which of the input's audio streams it holds,
        where the input has several. */
    ChosenStream stream {};

    /** Of an output written: the input's sampler loops left out for ending
        past the output's end, and its carried chunks (bext, iXML, cue,
        adtl, smpl) left out for their size. */
    int loopsDropped = 0;
    int chunksTooLarge = 0;

    /** Of an output written: the input's cover was too large to keep. */
    bool coverLeftOut = false;

    bool wasWritten() const noexcept { return outcome == ConversionOutcome::written; }
};
