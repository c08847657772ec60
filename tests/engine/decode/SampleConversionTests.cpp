// Samples as they become our floats: every finite float kept to the bit,
// NaN as silence and the infinities as full scale, so that one bad sample
// of a float file cannot spread through the resampler.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "SampleConversion.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

struct FrameDeleter
{
    void operator() (AVFrame* frame) const { av_frame_free (&frame); }
};

using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

/** A frame of `format` holding `samples` on each of two channels. */
template <typename Sample>
Frame makeFrame (AVSampleFormat format, const std::vector<Sample>& samples)
{
    Frame frame (av_frame_alloc());
    frame->format = format;
    frame->nb_samples = (int) samples.size();
    av_channel_layout_default (&frame->ch_layout, 2);
    EXPECT_EQ (av_frame_get_buffer (frame.get(), 0), 0);

    const bool planar = av_sample_fmt_is_planar (format) != 0;

    for (size_t i = 0; i < samples.size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = reinterpret_cast<Sample*> (frame->extended_data[planar ? ch : 0]);
            data[planar ? i : 2 * i + (size_t) ch] = samples[i];
        }

    return frame;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** A 32-bit float WAV of these samples, byte by byte. */
void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, int rate)
{
    const auto channels = buffer.getNumChannels();
    const auto dataSize = buffer.getNumSamples() * channels * 4;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + 16 + 8 + dataSize);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataSize);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            out.writeFloat (buffer.getSample (ch, i));

    ASSERT_TRUE (TestSignals::saveBytes (file, out.getData(), out.getDataSize()));
}
} // namespace

//==============================================================================
TEST (SampleConversion, FiniteFloatsKeepTheirBitsAndTheRestBecomeSilenceOrFullScale)
{
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float largest = std::numeric_limits<float>::max();
    const float signallingNan = std::numeric_limits<float>::signaling_NaN();

    struct Case
    {
        float in, out;
    };

    const Case cases[] = {
        { 0.0f, 0.0f },
        { -0.0f, -0.0f },
        { 0.123456789f, 0.123456789f },
        { -1.0f, -1.0f },
        { 1.0f, 1.0f },
        { 1.5f, 1.5f }, // over full scale, but a sample: for the output to clip
        { -largest, -largest },
        { largest, largest },
        { denormal, denormal },
        { -denormal, -denormal },
        { notANumber, 0.0f },
        { -notANumber, 0.0f },
        { signallingNan, 0.0f },
        { infinite, 1.0f },
        { -infinite, -1.0f },
    };

    std::vector<float> floats;
    std::vector<double> doubles;

    for (const auto& c : cases)
    {
        floats.push_back (c.in);
        doubles.push_back ((double) c.in);
    }

    // A double beyond a float's range is an infinity once it is a float.
    doubles.push_back (1.0e300);
    doubles.push_back (-1.0e300);

    for (const auto format : { AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_DBLP })
    {
        SCOPED_TRACE (av_get_sample_fmt_name (format));
        const bool isDouble = av_get_packed_sample_fmt (format) == AV_SAMPLE_FMT_DBL;
        const auto frame = isDouble ? makeFrame (format, doubles) : makeFrame (format, floats);
        const auto count = frame->nb_samples;

        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> converted ((size_t) count, 7.0f);
            ASSERT_TRUE (SampleConversion::convertChannel (*frame, ch, 0, count, converted.data()));

            for (size_t i = 0; i < std::size (cases); ++i)
                EXPECT_TRUE (sameBits (converted[i], cases[i].out)) << "case " << i << ": " << cases[i].in << " gave " << converted[i];

            if (isDouble)
            {
                EXPECT_EQ (converted[std::size (cases)], 1.0f);
                EXPECT_EQ (converted[std::size (cases) + 1], -1.0f);
            }

            // From a sample on, as the decoder reads a frame in parts.
            std::vector<float> tail (3);
            ASSERT_TRUE (SampleConversion::convertChannel (*frame, ch, 12, 3, tail.data()));
            EXPECT_EQ (tail, (std::vector<float> { 0.0f, 1.0f, -1.0f }));
        }
    }
}

TEST (SampleConversion, NonFiniteSamplesOfAFloatWavDoNotSpreadThroughTheResampler)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    TemporaryFolder folder;

    constexpr int inputRate = 48000, outputRate = 44100, frames = 2 * inputRate;
    constexpr double frequency = 1000.0;
    constexpr float level = 0.5f;

    // The left channel damaged in three places, the right one clean.
    auto signal = TestSignals::sine (2, frames, frequency, inputRate, level);
    const struct
    {
        int at;
        float value;
    } damage[] = { { inputRate / 2, notANumber }, { inputRate, infinite }, { 3 * inputRate / 2, -infinite } };

    for (const auto& d : damage)
        signal.setSample (0, d.at, d.value);

    const auto input = folder.getChildFile ("damaged.wav");
    writeFloatWav (input, signal, inputRate);

    for (const auto rate : { outputRate, inputRate })
    {
        SCOPED_TRACE (rate);
        const auto output = folder.getChildFile ("damaged_" + juce::String (rate) + ".wav");
        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, 24, 2);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        const auto contents = TestSignals::read (output);
        ASSERT_EQ (contents.length, (juce::int64) frames * rate / inputRate);
        const auto* left = contents.floats.getReadPointer (0);
        const auto* right = contents.floats.getReadPointer (1);

        // The tone at its level on both sides, all through.
        for (int second = 0; second < 2; ++second)
            for (const auto* channel : { left, right })
                EXPECT_NEAR (TestSignals::amplitudeAt (channel + second * rate, rate, frequency, rate) / level, 1.0, 0.01);

        // The left channel is the right one but near a damaged sample, and
        // there no more than a full-scale sample's ringing.
        const auto reach = rate == inputRate ? 1 : 200;
        double worstAway = 0.0, worstNear = 0.0;

        for (int i = 0; i < (int) contents.length; ++i)
        {
            const auto difference = std::abs ((double) left[i] - right[i]);
            bool near = false;

            for (const auto& d : damage)
                near = near || std::abs (i - (int) ((juce::int64) d.at * rate / inputRate)) < reach;

            (near ? worstNear : worstAway) = juce::jmax (near ? worstNear : worstAway, difference);
        }

        EXPECT_LT (worstAway, 1.0e-5);
        EXPECT_LT (worstNear, 2.0);

        // Unresampled, each damaged sample is silence or full scale.
        if (rate == inputRate)
        {
            const auto& samples = contents.samples[0];
            EXPECT_EQ (samples[(size_t) damage[0].at], 0);
            EXPECT_EQ (samples[(size_t) damage[1].at], 8388607);
            EXPECT_EQ (samples[(size_t) damage[2].at], -8388608);
        }
    }
}
