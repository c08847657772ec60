#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

/** The chunks an output keeps from its WAV input, made right for the
    output's rate: every position and length counted in frames moves to the
    output's frame grid as the frame count does (floor of position × out /
    in, in integers), so a marker at 2 s is at 2 s after the conversion.

    - `bext`: kept, the BWF version with it; its time reference rescaled
      and a line for this conversion added to its coding history.
    - `iXML`: kept as it is.
    - `cue `: every point's position and sample offset rescaled.
    - LIST `adtl`: labels and notes kept; a region's (`ltxt`) length
      rescaled so that it ends where it did.
    - `smpl`: loop points rescaled and the sample period set for the new
      rate; a loop that no longer ends inside the output is dropped.

    Pure: callable from any thread. */
class CarriedChunks
{
public:
    struct Target
    {
        juce::int64 inputRate = 0, outputRate = 0;
        int bitsPerSample = 16, numChannels = 2;

        /** The output's length; negative where it is not known (no loop
            is then dropped). */
        juce::int64 outputFrames = -1;
    };

    struct Made
    {
        /** The chunks, each with its header, padded to even sizes. */
        juce::MemoryBlock bytes;

        /** Loops of `smpl` dropped for ending past the output's end. */
        int loopsDropped = 0;

        /** Left for the caller: chunks it did not give for their size. */
        int tooLarge = 0;
    };

    static Made make (const std::vector<std::pair<std::string, juce::MemoryBlock>>& chunks, const Target& target);

    /** A position at the input's rate on the output's grid. */
    static juce::int64 rescale (juce::int64 position, juce::int64 inputRate, juce::int64 outputRate) noexcept;
};
