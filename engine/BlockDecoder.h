#pragma once

#include <juce_core/juce_core.h>

/** Delivers the audio of one input file as blocks of float samples.

    Only the first one or two channels are decoded (as many as the
    conversion uses). Samples from integer sources are scaled by an exact
    power of two, so every integer of up to 24 bits survives the trip. */
class BlockDecoder
{
public:
    virtual ~BlockDecoder() = default;

    /** The number of frames the file says it holds. */
    virtual juce::int64 getLengthInFrames() const = 0;

    /** Decodes up to maxFrames frames into dest (one pointer per decoded
        channel). Returns the frames delivered, 0 at the end of the data, or
        -1 when the data turned out to be damaged. */
    virtual int read (float* const* dest, int maxFrames) = 0;

    /** True if seek() can work on this input. */
    virtual bool canSeek() const { return false; }

    /** Moves to a frame, so that read() goes on from there with exactly the
        samples a read from the start would give. False when that failed;
        the position is undefined then. */
    virtual bool seek (juce::int64 /*frame*/) { return false; }
};
