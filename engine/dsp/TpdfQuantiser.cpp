#include "TpdfQuantiser.h"

namespace
{
// Round to nearest (ties to even) by letting a double addition do it:
// exact for any |x| < 2^51, and unlike lrint it is inlined and vectorised.
inline int32_t roundToInt32 (float x) noexcept
{
    constexpr double magic = 6755399441055744.0; // 1.5 * 2^52
    return (int32_t) (((double) x + magic) - magic);
}

// The same in single precision, which takes twice the samples a step:
// exact for |x| < 2^22, which holds for 16 bits and fewer.
inline int32_t roundSmallToInt32 (float x) noexcept
{
    constexpr float magic = 12582912.0f; // 1.5 * 2^23
    return (int32_t) ((x + magic) - magic);
}

// Written so that a NaN (possible in float input) ends up at the low end
// instead of reaching the integer conversion.
inline float clampSample (float x, float lowest, float highest) noexcept
{
    x = x > lowest ? x : lowest;
    return x < highest ? x : highest;
}
} // namespace

TpdfQuantiser::TpdfQuantiser (int bitsPerSample, bool useDither, uint32_t seed)
    : scale (std::ldexp (1.0f, bitsPerSample - 1)),
      lowest (-scale),
      highest (scale - 1.0f),
      dither (useDither)
{
    for (auto& lane : state)
    {
        seed = seed * 1664525u + 1013904223u;
        lane = seed != 0 ? seed : 1;
    }
}

void TpdfQuantiser::process (const float* source, int32_t* dest, int numSamples) noexcept
{
    if (scale <= 32768.0f)
        quantise<roundSmallToInt32> (source, dest, numSamples);
    else
        quantise<roundToInt32> (source, dest, numSamples);
}

template <int32_t (*round) (float)>
void TpdfQuantiser::quantise (const float* source, int32_t* dest, int numSamples) noexcept
{
    if (! dither)
    {
        for (int i = 0; i < numSamples; ++i)
            dest[i] = round (clampSample (source[i] * scale, lowest, highest));

        return;
    }

    // Each of eight xorshift generators feeds every eighth sample, so the
    // loop vectorises. The two halves of a draw sum to a triangular value
    // over (-1, 1) steps centred on zero, which makes the error independent
    // of the signal.
    constexpr float unit = 1.0f / 65536.0f;
    uint32_t x[numLanes];
    std::copy_n (state, numLanes, x);

    const auto quantiseLane = [&] (int index, uint32_t& lane)
    {
        lane ^= lane << 13;
        lane ^= lane >> 17;
        lane ^= lane << 5;
        const auto noise = (float) (int32_t) ((lane & 0xffff) + (lane >> 16) + 1) * unit - 1.0f;
        dest[index] = round (clampSample (source[index] * scale + noise, lowest, highest));
    };

    // The lanes go on where the last call left them, so that a stream cut
    // into calls differently gets the same dither.
    int i = 0, lane = nextLane;

    for (; lane != 0 && i < numSamples; ++i, lane = (lane + 1) % numLanes)
        quantiseLane (i, x[lane]);

    for (; i + numLanes <= numSamples; i += numLanes)
        for (int l = 0; l < numLanes; ++l)
            quantiseLane (i + l, x[l]);

    for (; i < numSamples; ++i, ++lane)
        quantiseLane (i, x[lane]);

    nextLane = lane % numLanes;
    std::copy_n (x, numLanes, state);
}
