// The dither must not depend on how a stream reaches the quantiser: a long
// file decoded in pieces comes in blocks of other sizes than one decoded
// whole, and must still give the same bytes.
#include "TpdfQuantiser.h"

#include <cmath>
#include <gtest/gtest.h>

TEST (TpdfQuantiser, TheSameStreamGivesTheSameIntegersHoweverItIsCut)
{
    constexpr int total = 10000;
    std::vector<float> source (total);
    juce::Random random (21);

    for (auto& sample : source)
        sample = random.nextFloat() * 1.8f - 0.9f;

    for (const bool dither : { true, false })
    {
        SCOPED_TRACE (dither ? "with dither" : "without");
        TpdfQuantiser whole (16, dither), cut (16, dither);
        std::vector<int32_t> once (total), inPieces (total);
        whole.process (source.data(), once.data(), total);

        // Blocks of every size around the generators' eight lanes.
        for (int done = 0, size = 1; done < total; done += size, size = size % 19 + 1)
        {
            size = juce::jmin (size, total - done);
            cut.process (source.data() + done, inPieces.data() + done, size);
        }

        EXPECT_EQ (once, inPieces);

        // Dither does change the result; rounding alone is the nearest step.
        if (! dither)
            for (int i = 0; i < total; ++i)
                EXPECT_EQ (once[(size_t) i], juce::roundToInt (source[(size_t) i] * 32768.0f)) << i;
    }
}

TEST (TpdfQuantiser, RoundsToTheNearestStepTiesToEvenAndClamps)
{
    // 16 bits and fewer round in single precision, more in double: both
    // must give the nearest step, ties to the even one, within the range.
    for (const int bits : { 8, 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto scale = std::ldexp (1.0, bits - 1);
        std::vector<float> source;

        for (const double steps : { 0.5, 1.5, 2.5, -0.5, -1.5, 0.49999, 0.50001, 100.5, 101.5, -100.5, scale - 1.5, scale - 0.5, -scale + 0.5 })
            source.push_back ((float) (steps / scale));

        source.insert (source.end(), { 1.0f, -1.0f, 2.0f, -2.0f, 0.0f });
        TpdfQuantiser quantiser (bits, false);
        std::vector<int32_t> result (source.size());
        quantiser.process (source.data(), result.data(), (int) source.size());

        for (size_t i = 0; i < source.size(); ++i)
        {
            const auto expected = juce::jlimit (-scale, scale - 1.0, std::nearbyint ((double) source[i] * scale));
            EXPECT_EQ (result[i], (int32_t) expected) << source[i] * scale << " steps";
        }
    }
}
