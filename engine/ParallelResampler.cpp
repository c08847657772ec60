#include "ParallelResampler.h"

#include <numeric>

namespace
{
// Two segments per thread: one being resampled while the other is filled
// or handed on.
constexpr size_t slotsPerThread = 2;

// At most this much input per segment, or output when upsampling: about
// 3 s at 44.1 kHz, long enough that the margins cost little.
constexpr int segmentTarget = 131072;

// Input frames, per unit of the downsampling factor, that the filters of
// both qualities need to settle on either side; soxr's own delay is a
// quarter of this or less.
constexpr int marginTarget = 4096;

// Input frames given to soxr at a time.
constexpr int feedFrames = 4096;

constexpr double maxRatio = 8.0;
constexpr juce::int64 maxPeriod = 16384;

juce::int64 roundUp (juce::int64 value, juce::int64 step)
{
    return (value + step - 1) / step * step;
}
} // namespace

std::unique_ptr<ParallelResampler> ParallelResampler::create (double inputRate, double outputRate, int numChannels, int outputBits, juce::int64 inputFrames, int maxFrames, int numThreads)
{
    const auto isWhole = [] (double rate)
    { return rate >= 1.0 && rate <= 1.0e7 && rate == std::floor (rate); };

    if (numThreads < 2 || ! isWhole (inputRate) || ! isWhole (outputRate) || inputRate == outputRate)
        return nullptr;

    const auto in = (juce::int64) inputRate, out = (juce::int64) outputRate;
    const auto period = in / std::gcd (in, out); // input frames

    if (period > maxPeriod || juce::jmax (inputRate / outputRate, outputRate / inputRate) > maxRatio)
        return nullptr;

    const auto downsampling = juce::jmax (1.0, inputRate / outputRate);
    const auto margin = roundUp ((juce::int64) std::ceil (marginTarget * downsampling), period);
    const auto segment = roundUp (juce::jmax ((juce::int64) (segmentTarget * juce::jmin (1.0, inputRate / outputRate)), 4 * margin), period);

    // Too short to be worth a second thread.
    if (inputFrames < 2 * segment)
        return nullptr;

    return std::make_unique<ParallelResampler> ((int) in, (int) out, numChannels, outputBits, inputFrames, maxFrames, numThreads, (int) segment, (int) margin);
}

ParallelResampler::ParallelResampler (int inRate, int outRate, int channels, int outputBits, juce::int64 inputFrames, int maxFramesToSink, int numThreads, int framesPerSegment, int margin)
    : inputRate (inRate),
      outputRate (outRate),
      length (inputFrames),
      numChannels (channels),
      maxFrames (maxFramesToSink),
      segmentFrames (framesPerSegment),
      marginFrames (margin),
      numSegments ((inputFrames + framesPerSegment - 1) / framesPerSegment),
      slots ((size_t) numThreads * slotsPerThread)
{
    // Segments must start on a whole output frame, and a slot must be free
    // again by the time the segment that reuses it starts to fill.
    jassert (segmentFrames * outputRate % inputRate == 0 && marginFrames * outputRate % inputRate == 0);
    jassert (segmentFrames >= 2 * marginFrames);

    const auto maxInput = segmentFrames + 2 * marginFrames;
    const auto maxOutput = (int) ((juce::int64) maxInput * outputRate / inputRate) + 4096;

    for (auto& slot : slots)
    {
        slot.input.setSize (numChannels, maxInput);
        slot.output.setSize (numChannels, maxOutput);
    }

    for (int i = 0; i < numThreads; ++i)
    {
        resamplers.push_back (std::make_unique<SoxrResampler> ((double) inRate, (double) outRate, numChannels, outputBits, false));
        valid = valid && resamplers.back()->isValid();
    }

    if (valid)
        for (size_t i = 0; i < resamplers.size(); ++i)
            threads.emplace_back ([this, i]
                                  { resampleSegments (i); });
}

ParallelResampler::~ParallelResampler()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        abandon = true;
    }

    changed.notify_all();

    for (auto& thread : threads)
        thread.join();
}

juce::int64 ParallelResampler::getInputStart (juce::int64 segment) const
{
    return juce::jmax ((juce::int64) 0, segment * segmentFrames - marginFrames);
}

juce::int64 ParallelResampler::getInputEnd (juce::int64 segment) const
{
    return juce::jmin (length, (segment + 1) * segmentFrames + marginFrames);
}

bool ParallelResampler::process (const float* const* input, int numFrames, const Sink& sink)
{
    const auto end = juce::jmin (length, framesIn + numFrames);

    for (auto segment = firstFilling; segment < numSegments; ++segment)
    {
        const auto from = getInputStart (segment), to = getInputEnd (segment);

        if (from >= end)
            break;

        auto& slot = getSlot (segment);

        if (segment >= nextToOpen)
        {
            // The slot still holds an earlier segment until that is handed on.
            if (! handOn (segment - (juce::int64) slots.size(), true, sink))
                return false;

            slot.numInput = 0;
            nextToOpen = segment + 1;
        }

        const auto copyFrom = juce::jmax (from, framesIn), copyTo = juce::jmin (to, end);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (input[ch] + (copyFrom - framesIn), copyTo - copyFrom, slot.input.getWritePointer (ch, (int) (copyFrom - from)));

        slot.numInput = (int) (copyTo - from);

        if (copyTo == to)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                slot.queued = true;
                numQueued = segment + 1;
            }

            changed.notify_all();
            firstFilling = segment + 1;
        }
    }

    framesIn = end;
    return handOn (firstFilling - 1, false, sink);
}

bool ParallelResampler::finish (const Sink& sink)
{
    return framesIn == length && handOn (numSegments - 1, true, sink);
}

bool ParallelResampler::handOn (juce::int64 lastSegment, bool wait, const Sink& sink)
{
    while (nextToHandOn <= lastSegment)
    {
        auto& slot = getSlot (nextToHandOn);

        {
            std::unique_lock<std::mutex> guard (lock);

            if (wait)
                changed.wait (guard, [&]
                              { return slot.done; });
            else if (! slot.done)
                return true;
        }

        if (slot.failed)
            return false;

        for (int offset = 0; offset < slot.numOutput; offset += maxFrames)
        {
            const float* channels[2] = { slot.output.getReadPointer (0, slot.outputStart + offset),
                                         slot.output.getReadPointer (numChannels - 1, slot.outputStart + offset) };

            if (! sink (channels, juce::jmin (maxFrames, slot.numOutput - offset)))
                return false;
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            slot.queued = slot.done = false;
        }

        ++nextToHandOn;
    }

    return true;
}

void ParallelResampler::resampleSegments (size_t thread)
{
    auto& resampler = *resamplers[thread];

    for (;;)
    {
        juce::int64 segment = 0;

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this]
                          { return abandon || nextToResample < numQueued; });

            if (abandon)
                return;

            segment = nextToResample++;
        }

        auto& slot = getSlot (segment);
        resample (resampler, segment, slot);

        {
            const std::lock_guard<std::mutex> guard (lock);
            slot.done = true;
        }

        changed.notify_all();
    }
}

void ParallelResampler::resample (SoxrResampler& resampler, juce::int64 segment, Slot& slot)
{
    resampler.reset();

    const auto capacity = slot.output.getNumSamples();
    int fed = 0, produced = 0;
    slot.failed = false;

    // Fed in small blocks: soxr would otherwise copy the whole segment into
    // its own buffer first, and run out of cache.
    while (fed < slot.numInput)
    {
        const float* in[2] = { slot.input.getReadPointer (0, fed), slot.input.getReadPointer (numChannels - 1, fed) };
        float* out[2] = { slot.output.getWritePointer (0) + produced, slot.output.getWritePointer (numChannels - 1) + produced };
        int consumed = 0;
        const auto numOut = resampler.process (in, juce::jmin (feedFrames, slot.numInput - fed), consumed, out, capacity - produced);

        if (consumed == 0 && numOut == 0)
            break;

        fed += consumed;
        produced += numOut;
    }

    for (;;)
    {
        float* out[2] = { slot.output.getWritePointer (0) + produced, slot.output.getWritePointer (numChannels - 1) + produced };
        int consumed = 0;
        const auto numOut = resampler.process (nullptr, 0, consumed, out, capacity - produced);

        if (numOut == 0)
            break;

        produced += numOut;
    }

    // Output frame n of a segment lines up with its input frame n * ratio,
    // so the margin's output is a whole number of frames.
    const auto start = segment * segmentFrames;
    const auto discard = (int) ((start - getInputStart (segment)) * outputRate / inputRate);
    const auto keep = segment == numSegments - 1 ? produced - discard
                                                 : (int) ((juce::int64) segmentFrames * outputRate / inputRate);

    slot.failed = fed < slot.numInput || produced == capacity || keep < 0 || discard + keep > produced;
    slot.outputStart = discard;
    slot.numOutput = slot.failed ? 0 : keep;
}
