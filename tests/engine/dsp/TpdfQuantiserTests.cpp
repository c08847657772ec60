// The dither must not depend on how a stream reaches the quantiser: a long
// file decoded in pieces comes in blocks of other sizes than one decoded
// whole, and must still give the same bytes.
#include "TpdfQuantiser.h"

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
