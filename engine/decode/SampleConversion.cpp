#include "SampleConversion.h"

#include <cstdint>
#include <cstring>

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace
{
/** Converts channel `ch` of a decoded frame, from sample `from` on, to
    float, each sample through `toFloat`. */
template <typename Sample, typename ToFloat>
void convertSamples (const AVFrame& frame, bool planar, int ch, int from, int count, float* dest, ToFloat toFloat)
{
    const auto numChannels = frame.ch_layout.nb_channels;
    const auto* source = reinterpret_cast<const Sample*> (planar ? frame.extended_data[ch] : frame.extended_data[0]);
    source += planar ? from : from * numChannels + ch;

    if (planar)
        for (int i = 0; i < count; ++i)
            dest[i] = toFloat (source[i]);
    else
        for (int i = 0; i < count; ++i, source += numChannels)
            dest[i] = toFloat (*source);
}

/** Integers by an exact power of two. */
template <typename Sample, typename Arithmetic>
void convertIntegers (const AVFrame& frame, bool planar, int ch, int from, int count, float* dest, Arithmetic scale, Arithmetic offset)
{
    convertSamples<Sample> (frame, planar, ch, from, count, dest, [=] (Sample sample)
                            { return (float) (((Arithmetic) sample - offset) * scale); });
}

/** A float file's NaN as silence and its infinities as full scale, which
    the resampler would otherwise spread over its whole filter length;
    every finite sample kept bit for bit. Branchless on the bits, so that
    the loop vectorises. */
inline float finite (float sample)
{
    constexpr uint32_t magnitude = 0x7fffffffu, infinity = 0x7f800000u, sign = 0x80000000u, one = 0x3f800000u;

    uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    const auto size = bits & magnitude;
    const auto keep = 0u - (uint32_t) (size < infinity);
    const auto clip = 0u - (uint32_t) (size == infinity);
    bits = (bits & keep) | (((bits & sign) | one) & clip);
    std::memcpy (&sample, &bits, sizeof (bits));
    return sample;
}

} // namespace

void SampleConversion::mixIntoLeft (float* left, const float* right, int numFrames)
{
    // Halving the sum keeps two full-scale channels within full scale: 1.0 and 0.5 give 0.75. The
    // right channel is left as it was.
    for (int i = 0; i < numFrames; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;
}

bool SampleConversion::canConvert (int sampleFormat)
{
    // Keep these cases in step with the switch in convertChannel().
    switch (av_get_packed_sample_fmt ((AVSampleFormat) sampleFormat))
    {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S64:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_DBL:
            return true;
        default:
            return false;
    }
}

bool SampleConversion::convertChannel (const AVFrame& frame, int ch, int from, int count, float* dest)
{
    const auto format = (AVSampleFormat) frame.format;
    const bool planar = av_sample_fmt_is_planar (format) != 0;

    switch (av_get_packed_sample_fmt (format))
    {
        // Single precision is exact for integers of up to 24 significant
        // bits, which is all a float sample keeps anyway.
        case AV_SAMPLE_FMT_U8:
            convertIntegers<uint8_t> (frame, planar, ch, from, count, dest, 1.0f / 128.0f, 128.0f);
            return true;
        case AV_SAMPLE_FMT_S16:
            convertIntegers<int16_t> (frame, planar, ch, from, count, dest, 1.0f / 32768.0f, 0.0f);
            return true;
        case AV_SAMPLE_FMT_S32:
            convertIntegers<int32_t> (frame, planar, ch, from, count, dest, 1.0f / 2147483648.0f, 0.0f);
            return true;
        case AV_SAMPLE_FMT_S64:
            convertIntegers<int64_t> (frame, planar, ch, from, count, dest, 1.0 / 9223372036854775808.0, 0.0);
            return true;
        case AV_SAMPLE_FMT_FLT:
            convertSamples<float> (frame, planar, ch, from, count, dest, [] (float sample)
                                   { return finite (sample); });
            return true;
        case AV_SAMPLE_FMT_DBL:
            // A double beyond a float's range becomes an infinity here, and
            // so full scale.
            convertSamples<double> (frame, planar, ch, from, count, dest, [] (double sample)
                                    { return finite ((float) sample); });
            return true;
        default:
            return false;
    }
}

int SampleConversion::getIntegerBits (int sampleFormat, int bitsPerRawSample)
{
    switch (av_get_packed_sample_fmt ((AVSampleFormat) sampleFormat))
    {
        case AV_SAMPLE_FMT_U8:
            return 8;
        case AV_SAMPLE_FMT_S16:
            return 16;
        case AV_SAMPLE_FMT_S32:
            // 24-bit audio comes in 32-bit samples, so a raw depth of 24 gives 24; an unset 0, or
            // a value above 32, gives 32.
            return bitsPerRawSample > 0 && bitsPerRawSample <= 32 ? bitsPerRawSample : 32;
        default:
            return 0;
    }
}
