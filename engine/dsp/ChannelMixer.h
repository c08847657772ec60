#pragma once

#include <cstddef>
#include <vector>

/** Mixes the channels of an input down to at most two: one or two channels
    pass as they are; more are mixed to stereo by speaker position, after
    ITU-R BS.775 (centre and surrounds at -3 dB into their side, LFE left
    out), scaled so that full-scale input on every channel cannot clip.

    Used on the decoding thread; holds only its matrix. */
class ChannelMixer
{
public:
    enum class Speaker
    {
        frontLeft,
        frontRight,
        frontCentre,
        lowFrequency,
        left, // any other speaker on the left: sides, backs, wides, heights
        right,
        centre, // any other speaker in the middle: back centre, top centre
        unknown
    };

    explicit ChannelMixer (const std::vector<Speaker>& inputSpeakers);

    int getNumInputChannels() const noexcept { return numInputs; }
    int getNumOutputChannels() const noexcept { return numOutputs; }

    /** The weight of input channel `input` in output channel `output`. */
    float getGain (int output, int input) const noexcept { return gains[(size_t) (output * numInputs + input)]; }

    /** Mixes numFrames frames of planar input into planar output. */
    void process (const float* const* input, float* const* output, int numFrames) const;

private:
    int numInputs, numOutputs;
    std::vector<float> gains; // numOutputs rows of numInputs
};
