/*
 * Checks that feeding the quantiser a signal in pieces gives exactly the integers that one call
 * gives, at three depths, with and without dither. Any state carried between calls, dither
 * included, must therefore advance per sample and not per block.
 */
#include "TpdfQuantiser.h"

#include <gtest/gtest.h>

TEST (TpdfQuantiser, OutputDoesNotDependOnTheBlockSizes)
{
    constexpr int numSamples = 10000;
    std::vector<float> input (numSamples);
    juce::Random random (3);

    for (auto& sample : input)
        sample = random.nextFloat() * 1.8f - 0.9f;

    for (int bits : { 8, 16, 24 })
    {
        for (bool dither : { true, false })
        {
            std::vector<int32_t> whole (numSamples);
            TpdfQuantiser (bits, dither).process (input.data(), whole.data(), numSamples);

            // Blocks of one, of the lane count and around it, and irregular ones.
            const std::vector<std::vector<int>> partitions = { { 1 }, { 7 }, { 8 }, { 9 }, { 3, 5, 13, 1, 4096, 2 }, { 4093 } };

            for (const auto& sizes : partitions)
            {
                // A fresh quantiser starts each partition from the same state as the one-call run.
                TpdfQuantiser quantiser (bits, dither);
                std::vector<int32_t> pieces (numSamples);

                for (int done = 0, k = 0; done < numSamples; ++k)
                {
                    // Sizes repeat until the input runs out, the last block being cut to fit:
                    // blocks of 4093 run as 4093, 4093, 1814.
                    const auto n = juce::jmin (sizes[(size_t) k % sizes.size()], numSamples - done);
                    quantiser.process (input.data() + done, pieces.data() + done, n);
                    done += n;
                }

                EXPECT_EQ (pieces, whole) << bits << " bits, dither " << dither << ", blocks starting with " << sizes.front();
            }
        }
    }
}
