#include "SoxrResampler.h"

#include <cmath>
#include <soxr.h>

bool SoxrResampler::canResample (double inputRate, double outputRate) noexcept
{
    return std::isfinite (inputRate) && std::isfinite (outputRate) && inputRate > 0.0 && outputRate > 0.0
           && outputRate <= inputRate * maxRatio && inputRate <= outputRate * maxRatio;
}

SoxrResampler::SoxrResampler (double inputRate, double outputRate, int channels, int outputBits)
    : numChannels (channels)
{
    if (! canResample (inputRate, outputRate) || numChannels < 1)
        return;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);

    // 24-bit output gets a stop band below 24-bit noise. For 16 bits and
    // fewer the 20-bit setting (-120 dB) already lies far below the dither
    // noise, and it is a good deal quicker.
    const auto quality = soxr_quality_spec (outputBits > 16 ? SOXR_24_BITQ : SOXR_HQ, 0);
    // soxr can filter the channels of a stereo stream on two threads.
    const auto runtime = soxr_runtime_spec ((unsigned) numChannels);

    soxr_error_t error = nullptr;
    resampler = soxr_create (inputRate, outputRate, (unsigned) numChannels, &error, &io, &quality, &runtime);

    if (error != nullptr)
    {
        soxr_delete (resampler);
        resampler = nullptr;
    }
}

SoxrResampler::~SoxrResampler()
{
    soxr_delete (resampler);
}

int SoxrResampler::process (const float* const* input, int numInput, int& consumed, float* const* output, int outputCapacity)
{
    consumed = 0;

    if (resampler == nullptr || numInput < 0 || outputCapacity < 0)
        return -1;

    size_t inputDone = 0, outputDone = 0;
    auto* out = const_cast<float**> (output);

    const auto error = input == nullptr
                           ? soxr_process (resampler, nullptr, 0, nullptr, out, (size_t) outputCapacity, &outputDone)
                           : soxr_process (resampler, input, (size_t) numInput, &inputDone, out, (size_t) outputCapacity, &outputDone);

    if (error != nullptr || inputDone > (size_t) numInput || outputDone > (size_t) outputCapacity)
    {
        // An error leaves soxr's state undefined: nothing more goes through it.
        soxr_delete (resampler);
        resampler = nullptr;
        return -1;
    }

    consumed = (int) inputDone;
    return (int) outputDone;
}
