#pragma once

#include "SoxrResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** Resamples a stream of known length on several threads. The stream is cut
    in time into segments at input frames where the phase of the rate ratio
    repeats, so that each segment's output starts on a whole output frame.
    Each segment is resampled by itself with a margin of input on both sides
    for the filter to settle (the output from the margins is dropped), and
    the outputs are handed on in order.

    The result matches one resampler's to within float rounding: the filter
    sees the same samples, only its blocks fall differently. Memory stays at
    a fixed number of segments whatever the stream's length. */
class ParallelResampler
{
public:
    /** Receives output frames in order, at most the `maxFrames` given to
        create() at a time; returns false to give up. */
    using Sink = std::function<bool (const float* const* channels, int numFrames)>;

    /** Null where splitting does not suit the rates: non-integer ones, ones
        whose ratio repeats only after many frames, or far-apart ones, whose
        margins and segments would need much memory. */
    static std::unique_ptr<ParallelResampler> create (double inputRate,
                                                      double outputRate,
                                                      int numChannels,
                                                      int outputBits,
                                                      juce::int64 inputFrames,
                                                      int maxFrames,
                                                      int numThreads = 2);

    ~ParallelResampler();

    bool isValid() const noexcept { return valid; }

    /** Takes the next input frames; hands whatever output is ready to sink.
        False if the sink gave up or a segment could not be resampled. */
    bool process (const float* const* input, int numFrames, const Sink& sink);

    /** Call after the last input frame: hands the rest of the output on. */
    bool finish (const Sink& sink);

    /** Splitting for tests: segments of `segmentFrames` input frames with a
        margin of `marginFrames`, both multiples of the ratio's period. */
    ParallelResampler (int inputRate,
                       int outputRate,
                       int numChannels,
                       int outputBits,
                       juce::int64 inputFrames,
                       int maxFrames,
                       int numThreads,
                       int segmentFrames,
                       int marginFrames);

private:
    struct Slot
    {
        juce::AudioBuffer<float> input, output;
        int numInput = 0;
        int outputStart = 0, numOutput = 0; // the kept part of the output
        bool queued = false, done = false, failed = false; // guarded by lock
    };

    juce::int64 getInputStart (juce::int64 segment) const;
    juce::int64 getInputEnd (juce::int64 segment) const;
    Slot& getSlot (juce::int64 segment) { return slots[(size_t) (segment % (juce::int64) slots.size())]; }

    void resampleSegments (size_t thread);
    void resample (SoxrResampler& resampler, juce::int64 segment, Slot& slot);
    bool handOn (juce::int64 lastSegment, bool wait, const Sink& sink);

    const juce::int64 inputRate, outputRate, length;
    const int numChannels, maxFrames, segmentFrames, marginFrames;
    const juce::int64 numSegments;
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<SoxrResampler>> resamplers;
    bool valid = true;

    std::mutex lock;
    std::condition_variable changed;
    juce::int64 numQueued = 0, nextToResample = 0; // guarded by lock
    bool abandon = false; // guarded by lock

    // The calling side only.
    juce::int64 framesIn = 0, firstFilling = 0, nextToOpen = 0, nextToHandOn = 0;

    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (ParallelResampler)
};
