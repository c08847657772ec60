#include "SoxrResampler.h"

#include <soxr.h>

SoxrResampler::SoxrResampler (double inputRate, double outputRate, int channels, int outputBits)
    : numChannels (channels)
{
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
    size_t inputDone = 0, outputDone = 0;
    auto* out = const_cast<float**> (output);

    const auto error = input == nullptr
                           ? soxr_process (resampler, nullptr, 0, nullptr, out, (size_t) outputCapacity, &outputDone)
                           : soxr_process (resampler, input, (size_t) numInput, &inputDone, out, (size_t) outputCapacity, &outputDone);

    consumed = (int) inputDone;
    return error != nullptr ? -1 : (int) outputDone;
}
