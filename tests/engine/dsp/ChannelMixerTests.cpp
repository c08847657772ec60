/*
 * Checks the gains a ChannelMixer derives from a list of speakers and the mix it makes with them.
 * Gains are read as getGain (output, input). One or two inputs keep their count at unity gain,
 * while the larger layouts here fold to stereo, scaled down as a whole so that the summed inputs
 * stay within full scale. The layout cases examine both processed samples and single gains.
 */
#include "ChannelMixer.h"

#include <gtest/gtest.h>

#include <cmath>

using Speaker = ChannelMixer::Speaker;

TEST (ChannelMixer, MonoAndStereoPassAsTheyAre)
{
    const ChannelMixer mono ({ Speaker::frontCentre });
    EXPECT_EQ (mono.getNumOutputChannels(), 1);
    EXPECT_EQ (mono.getGain (0, 0), 1.0f);

    // Two channels stay two, whatever they are called.
    const ChannelMixer stereo ({ Speaker::unknown, Speaker::unknown });
    EXPECT_EQ (stereo.getNumOutputChannels(), 2);
    EXPECT_EQ (stereo.getGain (0, 0), 1.0f);
    EXPECT_EQ (stereo.getGain (0, 1), 0.0f);
    EXPECT_EQ (stereo.getGain (1, 0), 0.0f);
    EXPECT_EQ (stereo.getGain (1, 1), 1.0f);
}

TEST (ChannelMixer, SurroundLayoutsMixToStereoWithoutClipping)
{
    struct Case
    {
        const char* name;
        std::vector<Speaker> speakers;
    };

    // 7.1 names left and right twice, so two inputs share one speaker. 6.1 has an unpaired centre
    // and "unnamed 4" no sides at all: those inputs must reach both outputs equally.
    const Case cases[] = {
        { "3.0", { Speaker::frontLeft, Speaker::frontRight, Speaker::frontCentre } },
        { "quad", { Speaker::frontLeft, Speaker::frontRight, Speaker::left, Speaker::right } },
        { "5.1", { Speaker::frontLeft, Speaker::frontRight, Speaker::frontCentre, Speaker::lowFrequency, Speaker::left, Speaker::right } },
        { "7.1", { Speaker::frontLeft, Speaker::frontRight, Speaker::frontCentre, Speaker::lowFrequency, Speaker::left, Speaker::right, Speaker::left, Speaker::right } },
        { "6.1", { Speaker::frontLeft, Speaker::frontRight, Speaker::frontCentre, Speaker::lowFrequency, Speaker::centre, Speaker::left, Speaker::right } },
        { "unnamed 4", { Speaker::unknown, Speaker::unknown, Speaker::unknown, Speaker::unknown } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ChannelMixer mixer (c.speakers);
        const auto inputs = (int) c.speakers.size();
        ASSERT_EQ (mixer.getNumOutputChannels(), 2);

        // Every input at full scale, in phase, lands at most at full scale,
        // and each side gets the same share of what is symmetric.
        std::vector<std::vector<float>> input ((size_t) inputs, std::vector<float> (4, 1.0f));
        std::vector<const float*> in;
        for (auto& channel : input)
            in.push_back (channel.data());

        std::vector<float> left (4), right (4);
        float* out[] = { left.data(), right.data() };
        // With every input at 1, an output sample is the sum of that side's gains: for 5.1 about
        // 0.414 + 0.293 + 0.293 = 1. The input is constant, so the first frame is enough to check.
        mixer.process (in.data(), out, 4);

        EXPECT_LE (left[0], 1.0f + 1.0e-6f);
        EXPECT_LE (right[0], 1.0f + 1.0e-6f);
        EXPECT_NEAR (left[0], right[0], 1.0e-6f);
        EXPECT_GT (left[0], 0.5f); // scaled only as far as needed

        // These comparisons are exact on purpose: a channel of one side must not leak into the
        // other even slightly.
        for (int ch = 0; ch < inputs; ++ch)
        {
            const auto speaker = c.speakers[(size_t) ch];
            const auto toLeft = mixer.getGain (0, ch), toRight = mixer.getGain (1, ch);

            if (speaker == Speaker::lowFrequency)
                EXPECT_EQ (toLeft + toRight, 0.0f);
            else if (speaker == Speaker::frontLeft || speaker == Speaker::left)
                EXPECT_EQ (toRight, 0.0f);
            else if (speaker == Speaker::frontRight || speaker == Speaker::right)
                EXPECT_EQ (toLeft, 0.0f);
            else
                EXPECT_EQ (toLeft, toRight);
        }
    }
}

TEST (ChannelMixer, CentreAndSurroundsSitThreeDecibelsBelowTheFronts)
{
    const ChannelMixer mixer ({ Speaker::frontLeft, Speaker::frontRight, Speaker::frontCentre, Speaker::lowFrequency, Speaker::left, Speaker::right });
    const auto front = mixer.getGain (0, 0);
    // Dividing by the front gain cancels the common scale and leaves the level relative to the
    // front, about 0.707.
    EXPECT_NEAR (mixer.getGain (0, 2) / front, std::sqrt (0.5f), 1.0e-6f);
    EXPECT_NEAR (mixer.getGain (0, 4) / front, std::sqrt (0.5f), 1.0e-6f);
    // Front, centre and left sum to 1 + 2 * 0.707 = 2.414 before scaling, so the front ends at
    // about 0.414. Low frequency has no part in the sum.
    EXPECT_NEAR (front, 1.0f / (1.0f + 2.0f * std::sqrt (0.5f)), 1.0e-6f);
}
