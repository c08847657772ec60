/*
 * Builds a gain matrix once, from the speaker of each input channel, and applies it to planar
 * blocks of samples. The constructor fills one row per output and scales the rows together;
 * process() then only reads them, so blocks are independent of each other. Input and output
 * buffers must not overlap, as a later row still reads inputs after the first output is written.
 */
#include "ChannelMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each initialiser uses the ones before it, so the members must stay declared in this order.
ChannelMixer::ChannelMixer (const std::vector<Speaker>& inputSpeakers)
    : numInputs ((int) inputSpeakers.size()),
      numOutputs (std::min (2, numInputs)),
      gains ((size_t) (numOutputs * numInputs), 0.0f)
{
    // Here the matrix is square and becomes the identity: 1, 0, 0, 1 for stereo.
    if (numInputs <= 2)
    {
        for (int ch = 0; ch < numInputs; ++ch)
            gains[(size_t) (ch * numInputs + ch)] = 1.0f;

        return;
    }

    const float minus3dB = std::sqrt (0.5f);
    // Writes one column in both rows, so it needs two outputs, which more than two inputs
    // guarantee.
    auto set = [this] (int input, float toLeft, float toRight)
    {
        gains[(size_t) input] = toLeft;
        gains[(size_t) (numInputs + input)] = toRight;
    };

    for (int input = 0; input < numInputs; ++input)
    {
        switch (inputSpeakers[(size_t) input])
        {
            case Speaker::frontLeft:
                set (input, 1.0f, 0.0f);
                break;
            case Speaker::frontRight:
                set (input, 0.0f, 1.0f);
                break;
            case Speaker::frontCentre:
                set (input, minus3dB, minus3dB);
                break;
            case Speaker::lowFrequency:
                set (input, 0.0f, 0.0f);
                break;
            case Speaker::left:
                set (input, minus3dB, 0.0f);
                break;
            case Speaker::right:
                set (input, 0.0f, minus3dB);
                break;
            case Speaker::centre:
                set (input, 0.5f, 0.5f);
                break;
            case Speaker::unknown:
                set (input, 0.5f, 0.5f);
                break;
        }
    }

    // Every input at full scale, in phase, must still fit.
    float largestSum = 0.0f;

    for (int output = 0; output < numOutputs; ++output)
    {
        float sum = 0.0f;

        for (int input = 0; input < numInputs; ++input)
            sum += std::abs (getGain (output, input));

        largestSum = std::max (largestSum, sum);
    }

    // One divisor for both rows keeps the balance. For 5.1 each side sums to 1 + 0.707 + 0.707 =
    // 2.414, so the front gets 0.414 and the centre and surround 0.293 each.
    if (largestSum > 1.0f)
        for (auto& gain : gains)
            gain /= largestSum;
}

void ChannelMixer::process (const float* const* input, float* const* output, int numFrames) const
{
    for (int out = 0; out < numOutputs; ++out)
    {
        auto* dest = output[out];
        // The first input that counts overwrites dest and later ones add to it, so dest needs no
        // clearing beforehand.
        bool first = true;

        for (int in = 0; in < numInputs; ++in)
        {
            const auto gain = getGain (out, in);

            if (gain == 0.0f)
                continue;

            const auto* source = input[in];

            if (first && gain == 1.0f)
                std::memcpy (dest, source, sizeof (float) * (size_t) numFrames);
            else if (first)
                for (int i = 0; i < numFrames; ++i)
                    dest[i] = source[i] * gain;
            else
                for (int i = 0; i < numFrames; ++i)
                    dest[i] += source[i] * gain;

            first = false;
        }

        // No input reached this output, so it must be silenced or it would keep old samples.
        if (first)
            std::memset (dest, 0, sizeof (float) * (size_t) numFrames);
    }
}
