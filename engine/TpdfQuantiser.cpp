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
      dither (useDither),
      state (seed != 0 ? seed : 1)
{
}

void TpdfQuantiser::process (const float* source, int32_t* dest, int numSamples) noexcept
{
    if (! dither)
    {
        for (int i = 0; i < numSamples; ++i)
            dest[i] = roundToInt32 (clampSample (source[i] * scale, lowest, highest));

        return;
    }

    // Sum of the two halves of one xorshift draw: triangular over (-1, 1)
    // steps and centred on zero, which makes the error independent of the
    // signal.
    constexpr float unit = 1.0f / 65536.0f;
    auto x = state;

    for (int i = 0; i < numSamples; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const auto noise = (float) ((x & 0xffff) + (x >> 16) + 1) * unit - 1.0f;
        dest[i] = roundToInt32 (clampSample (source[i] * scale + noise, lowest, highest));
    }

    state = x;
}
