#pragma once

#include <juce_core/juce_core.h>

/** Turns float samples into integers of a given bit depth: rounded to the
    nearest step (so there is no DC bias, unlike truncation), optionally with
    triangular dither of +-1 step, and clamped to the range.

    For one channel: the dither is a function of the sample's place in the
    stream, however the stream is cut into calls. */
class TpdfQuantiser
{
public:
    TpdfQuantiser (int bitsPerSample, bool useDither, uint32_t seed = 0x9e3779b9u);

    /** Quantises n samples; the results lie in [-2^(bits-1), 2^(bits-1) - 1]. */
    void process (const float* source, int32_t* dest, int numSamples) noexcept;

private:
    static constexpr int numLanes = 8;

    template <int32_t (*round) (float)>
    void quantise (const float* source, int32_t* dest, int numSamples) noexcept;

    float scale;
    float lowest, highest;
    bool dither;
    uint32_t state[numLanes];
    int nextLane = 0;
};
