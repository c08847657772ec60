#pragma once

#include <juce_core/juce_core.h>

/** A libsoxr resampler on split float channels. soxr compensates its own
    filter delay, so output frame n lines up with input time n / outputRate. */
class SoxrResampler
{
public:
    /** `outputBits` picks the filter: one whose stop band lies below the
        output's own noise floor, and no steeper, since steeper costs time. */
    SoxrResampler (double inputRate, double outputRate, int numChannels, int outputBits);
    ~SoxrResampler();

    /** The most either rate may be of the other. soxr overruns its own
        buffers somewhere past 100,000 (1 Hz to 192 kHz crashes it), while
        the rates convertToWav takes never part by more than 6,144. */
    static constexpr double maxRatio = 8192.0;

    /** True for two finite, positive rates no more than maxRatio apart:
        the only ones the constructor hands to soxr. */
    static bool canResample (double inputRate, double outputRate) noexcept;

    bool isValid() const noexcept { return resampler != nullptr; }

    /** Feeds up to numInput frames and collects up to outputCapacity frames.
        Pass nullptr as input once the input is over, to drain the filter.
        Returns the frames written to output, or -1 if soxr failed (the
        resampler is of no further use then);
        `consumed` gets the input frames taken, which may be fewer when the
        output was full. */
    int process (const float* const* input, int numInput, int& consumed, float* const* output, int outputCapacity);

private:
    struct soxr* resampler = nullptr;
    int numChannels;

    JUCE_DECLARE_NON_COPYABLE (SoxrResampler)
};
