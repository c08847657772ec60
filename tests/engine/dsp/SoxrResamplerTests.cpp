// The resampler is handed only ratios soxr survives, and a refusal or a
// failure comes back as one, never as a crash.
#include "SoxrResampler.h"

#include <gtest/gtest.h>
#include <limits>

TEST (SoxrResampler, TakesOnlyFinitePositiveRatesWithinItsRatio)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // A refusal is an expected result here, so each pair of rates carries its own verdict.
    struct Case
    {
        double input, output;
        bool expected;
    };

    // The rows close in on the limit from both sides: 6144000 / 1000 = 6144 passes while 192000 /
    // 8 = 24000 does not. The limit counts for raising and lowering the rate alike, and a ratio of
    // exactly maxRatio is still taken.
    const Case cases[] = {
        { 44100.0, 48000.0, true },
        { 1000.0, 768000.0, true },
        { 6144000.0, 1000.0, true },
        { 1.0, SoxrResampler::maxRatio, true },
        { SoxrResampler::maxRatio, 1.0, true },
        { 1.0, 192000.0, false },
        { 8.0, 192000.0, false },
        { 192000.0, 1.0, false },
        { 0.0, 44100.0, false },
        { -44100.0, 44100.0, false },
        { 44100.0, 0.0, false },
        { inf, 44100.0, false },
        { nan, 44100.0, false },
        { 44100.0, nan, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " to " + juce::String (c.output));
        EXPECT_EQ (SoxrResampler::canResample (c.input, c.output), c.expected);

        // Refused rates go to the constructor as well: it must give an object that reports itself
        // invalid, in step with canResample().
        SoxrResampler resampler (c.input, c.output, 2, 16);
        EXPECT_EQ (resampler.isValid(), c.expected);
    }
}

TEST (SoxrResampler, ARefusedResamplerFailsEveryCall)
{
    SoxrResampler resampler (1.0, 192000.0, 1, 16);
    ASSERT_FALSE (resampler.isValid());

    float in[16] = {}, out[16] = {};
    const float* input[] = { in };
    float* output[] = { out };
    // More than the 16 frames offered, so the 0 expected below shows that process() sets it even
    // when it fails.
    int consumed = 99;

    EXPECT_EQ (resampler.process (input, 16, consumed, output, 16), -1);
    EXPECT_EQ (consumed, 0);
    // No input is the draining call. It must fail too, as 0 would look like a finished drain.
    EXPECT_EQ (resampler.process (nullptr, 0, consumed, output, 16), -1);
}

TEST (SoxrResampler, TheLargestRatioRunsToItsFullLength)
{
    // At the edge soxr must still give every frame, filling and draining.
    SoxrResampler resampler (1000.0, 1000.0 * SoxrResampler::maxRatio, 2, 24);
    ASSERT_TRUE (resampler.isValid());

    constexpr int inputFrames = 64, capacity = 4096;
    std::vector<float> in (inputFrames, 0.25f), left (capacity), right (capacity);
    const float* input[] = { in.data(), in.data() };
    float* output[] = { left.data(), right.data() };
    juce::int64 produced = 0;

    // A call may take fewer frames than offered, so the offset and both channel pointers move by
    // what was consumed. The output is overwritten each time, as only the count matters.
    for (int offset = 0; offset < inputFrames;)
    {
        int consumed = 0;
        const auto got = resampler.process (input, inputFrames - offset, consumed, output, capacity);
        ASSERT_GE (got, 0);
        produced += got;
        offset += consumed;
        input[0] += consumed;
        input[1] += consumed;
    }

    // Draining ends when a call gives 0; got starts at 1 just to enter the loop. Reaching 64 *
    // maxRatio frames ends it as well.
    for (int got = 1; got > 0 && produced < inputFrames * (juce::int64) SoxrResampler::maxRatio;)
    {
        int consumed = 0;
        got = resampler.process (nullptr, 0, consumed, output, capacity);
        ASSERT_GE (got, 0);
        produced += got;
    }

    EXPECT_GE (produced, inputFrames * (juce::int64) SoxrResampler::maxRatio);
}
