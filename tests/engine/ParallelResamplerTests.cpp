#include "ParallelResampler.h"

#include <gtest/gtest.h>

namespace
{
constexpr int blockFrames = 4096;

/** Two sines over noise; the channels differ. */
juce::AudioBuffer<float> testSignal (int numChannels, int numFrames, double rate)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    juce::Random random (11);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (ch, i, (float) (0.45 * std::sin (juce::MathConstants<double>::twoPi * (997.0 + 500.0 * ch) * i / rate) + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 0.37 * rate * i / rate)) + 0.2f * (random.nextFloat() - 0.5f));

    return buffer;
}

/** All the output of one soxr instance, fed block by block and drained. */
std::vector<std::vector<float>> resampleInOneGo (const juce::AudioBuffer<float>& input, double inRate, double outRate, int bits)
{
    const auto numChannels = input.getNumChannels();
    SoxrResampler resampler (inRate, outRate, numChannels, bits);
    std::vector<std::vector<float>> result ((size_t) numChannels);
    juce::AudioBuffer<float> out (numChannels, blockFrames);

    const auto collect = [&] (int numFrames)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            result[(size_t) ch].insert (result[(size_t) ch].end(), out.getReadPointer (ch), out.getReadPointer (ch) + numFrames);
    };

    for (int position = 0; position < input.getNumSamples();)
    {
        const float* in[2] = { input.getReadPointer (0, position), input.getReadPointer (numChannels - 1, position) };
        int consumed = 0;
        collect (resampler.process (in, juce::jmin (blockFrames, input.getNumSamples() - position), consumed, out.getArrayOfWritePointers(), blockFrames));
        position += consumed;
    }

    for (;;)
    {
        int consumed = 0;
        const auto produced = resampler.process (nullptr, 0, consumed, out.getArrayOfWritePointers(), blockFrames);

        if (produced == 0)
            break;

        collect (produced);
    }

    return result;
}

/** The same through a ParallelResampler, fed in blocks of an odd size. */
std::vector<std::vector<float>> resampleInSegments (ParallelResampler& resampler, const juce::AudioBuffer<float>& input)
{
    const auto numChannels = input.getNumChannels();
    std::vector<std::vector<float>> result ((size_t) numChannels);

    const ParallelResampler::Sink sink = [&] (const float* const* channels, int numFrames)
    {
        EXPECT_LE (numFrames, blockFrames);

        for (int ch = 0; ch < numChannels; ++ch)
            result[(size_t) ch].insert (result[(size_t) ch].end(), channels[ch], channels[ch] + numFrames);

        return true;
    };

    constexpr int feedFrames = 3001;

    for (int position = 0; position < input.getNumSamples(); position += feedFrames)
    {
        const float* in[2] = { input.getReadPointer (0, position), input.getReadPointer (numChannels - 1, position) };
        EXPECT_TRUE (resampler.process (in, juce::jmin (feedFrames, input.getNumSamples() - position), sink));
    }

    EXPECT_TRUE (resampler.finish (sink));
    return result;
}

double largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    double largest = 0.0;

    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < juce::jmin (a[ch].size(), b[ch].size()); ++i)
            largest = juce::jmax (largest, (double) std::abs (a[ch][i] - b[ch][i]));

    return largest;
}
} // namespace

//==============================================================================
TEST (ParallelResampler, MatchesOneResamplerAcrossTheSeams)
{
    // Short segments, so that there are many seams; segment and margin are
    // multiples of the input period of the ratio (rate / gcd).
    struct Case
    {
        int inRate, outRate, numChannels, bits, segmentFrames, marginFrames, numThreads;
    };

    const Case cases[] = {
        { 48000, 44100, 1, 24, 160 * 100, 160 * 26, 2 },
        { 48000, 44100, 2, 16, 160 * 100, 160 * 26, 2 },
        { 44100, 48000, 2, 24, 147 * 120, 147 * 28, 2 },
        { 44100, 22050, 1, 16, 20000, 4096, 3 },
        { 48000, 8000, 1, 16, 6 * 9000, 6 * 4096, 2 },
        { 8000, 44100, 1, 24, 80 * 200, 80 * 52, 2 },
        { 96000, 44100, 2, 24, 320 * 200, 320 * 30, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inRate << " -> " << c.outRate << ", " << c.numChannels << " channels, " << c.bits << " bits");

        // Not a whole number of segments, so that the last one is short.
        const auto input = testSignal (c.numChannels, 7 * c.segmentFrames + 1234, c.inRate);
        const auto reference = resampleInOneGo (input, c.inRate, c.outRate, c.bits);

        ParallelResampler resampler (c.inRate, c.outRate, c.numChannels, c.bits, input.getNumSamples(), blockFrames, c.numThreads, c.segmentFrames, c.marginFrames);
        ASSERT_TRUE (resampler.isValid());
        const auto segmented = resampleInSegments (resampler, input);

        for (int ch = 0; ch < c.numChannels; ++ch)
            EXPECT_EQ (segmented[(size_t) ch].size(), reference[(size_t) ch].size());

        // The filters see the same samples; only float rounding differs,
        // because soxr's blocks fall differently. That stays far below the
        // output's step: a quarter of a 24-bit step for the 24-bit filter,
        // and for the quicker one used for 16 bits, 1/32 of a 16-bit step.
        const auto tolerance = c.bits == 24 ? std::ldexp (1.0, -25) : std::ldexp (1.0, -20);
        EXPECT_LE (largestDifference (segmented, reference), tolerance);
    }
}

TEST (ParallelResampler, SplitsOnlyWhereItSuits)
{
    struct Case
    {
        double inRate, outRate;
        juce::int64 length;
        bool splits;
    };

    const Case cases[] = {
        { 48000, 44100, 48000 * 60, true },
        { 44100, 22050, 44100 * 60, true },
        { 8000, 48000, 8000 * 600, true },
        { 48000, 44100, 48000, false }, // too short to pay
        { 44100, 44100.5, 44100 * 60, false }, // not whole rates
        { 44100, 44099, 44100 * 60, false }, // repeats only every 44100 frames
        { 192000, 8000, 192000 * 60, false }, // far apart: huge margins
    };

    for (const auto& c : cases)
        EXPECT_EQ (ParallelResampler::create (c.inRate, c.outRate, 2, 16, c.length, blockFrames) != nullptr, c.splits) << c.inRate << " -> " << c.outRate;
}

TEST (ParallelResampler, GivingUpEndsEverything)
{
    // A sink that fails part-way, and a resampler destroyed in the middle
    // of the stream: both must return and join the threads, not hang.
    const auto input = testSignal (1, 48000 * 20, 48000.0);
    const float* in[] = { input.getReadPointer (0) };

    for (int stopAfter : { 1, 3 })
    {
        auto resampler = ParallelResampler::create (48000, 44100, 1, 16, input.getNumSamples(), blockFrames);
        ASSERT_NE (resampler, nullptr);
        int calls = 0;

        const ParallelResampler::Sink failing = [&] (const float* const*, int)
        { return ++calls < stopAfter; };

        bool ok = true;

        for (int position = 0; ok && position < input.getNumSamples(); position += blockFrames)
        {
            in[0] = input.getReadPointer (0, position);
            ok = resampler->process (in, juce::jmin (blockFrames, input.getNumSamples() - position), failing);
        }

        EXPECT_FALSE (ok && resampler->finish (failing));
        EXPECT_EQ (calls, stopAfter);
    }

    auto abandoned = ParallelResampler::create (48000, 44100, 1, 16, input.getNumSamples(), blockFrames);
    ASSERT_NE (abandoned, nullptr);
    in[0] = input.getReadPointer (0);
    EXPECT_TRUE (abandoned->process (in, 48000 * 5, [] (const float* const*, int)
                                     { return true; }));
}
