/*
 * Turns decoded FFmpeg frames into float channels and mixes stereo to mono. Each public function
 * that takes a format first reduces it to its packed form, so one case serves both the interleaved
 * and the planar layout. Nothing is kept between calls, and an unsupported format leaves the
 * destination untouched.
 */
#include "SampleConversion.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace
{
/** Converts channel `ch` of a decoded frame, from sample `from` on, to
    float: integers by an exact power of two. */
template <typename Sample, typename Arithmetic>
void convertSamples (const AVFrame& frame, bool planar, int ch, int from, int count, float* dest, Arithmetic scale, Arithmetic offset)
{
    const auto numChannels = frame.ch_layout.nb_channels;
    const auto* source = reinterpret_cast<const Sample*> (planar ? frame.extended_data[ch] : frame.extended_data[0]);
    // Interleaved samples of one channel lie numChannels apart: in stereo, channel 1 from sample
    // 10 starts at index 21, while a planar channel starts at 10. Nothing is checked here, so the
    // caller must keep from + count within the frame.
    source += planar ? from : from * numChannels + ch;

    if (planar)
        for (int i = 0; i < count; ++i)
            dest[i] = (float) (((Arithmetic) source[i] - offset) * scale);
    else
        for (int i = 0; i < count; ++i, source += numChannels)
            dest[i] = (float) (((Arithmetic) *source - offset) * scale);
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
            // Unsigned bytes are centred on 128, so 0 becomes -1.0, 128 becomes 0 and 255 becomes
            // 0.9921875.
            convertSamples<uint8_t> (frame, planar, ch, from, count, dest, 1.0f / 128.0f, 128.0f);
            return true;
        case AV_SAMPLE_FMT_S16:
            convertSamples<int16_t> (frame, planar, ch, from, count, dest, 1.0f / 32768.0f, 0.0f);
            return true;
        case AV_SAMPLE_FMT_S32:
            convertSamples<int32_t> (frame, planar, ch, from, count, dest, 1.0f / 2147483648.0f, 0.0f);
            return true;
        case AV_SAMPLE_FMT_S64:
            // Worked out in double, so rounding to float happens just once, at the end.
            convertSamples<int64_t> (frame, planar, ch, from, count, dest, 1.0 / 9223372036854775808.0, 0.0);
            return true;
        case AV_SAMPLE_FMT_FLT:
            convertSamples<float> (frame, planar, ch, from, count, dest, 1.0f, 0.0f);
            return true;
        case AV_SAMPLE_FMT_DBL:
            convertSamples<double> (frame, planar, ch, from, count, dest, 1.0, 0.0);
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
