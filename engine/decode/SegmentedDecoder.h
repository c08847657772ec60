#pragma once

#include "BlockDecoder.h"
#include "FfmpegDecoder.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** Decodes a long stream whose pieces decode on their own (see
    FfmpegDecoder::canDecodeInPieces) on several threads at once: the stream
    is cut into segments of a fixed length, and decoder k, on a thread of
    its own, decodes segments k, k + n, k + 2n..., each from a seek. read()
    hands the segments on in order, so the result is the stream as one
    decoder gives it. Memory stays at two segments per decoder, whatever the
    file's length.

    The last segment runs to the end of the stream, however long: as with
    one decoder, the stream's length is what it holds, and holding less than
    the container declares makes it damaged.

    Threads: construct it, read() and destroy it on one thread. Destroying
    it stops the decoding threads without waiting for the rest of the file. */
class SegmentedDecoder : public BlockDecoder
{
public:
    /** All decoders opened on the same file; the first may already have
        delivered nothing but be at the start. */
    SegmentedDecoder (std::vector<std::unique_ptr<FfmpegDecoder>> decoders, int numChannels, int segmentFrames);
    ~SegmentedDecoder() override;

    juce::int64 getLengthInFrames() const override { return declaredFrames; }
    int read (float* const* dest, int maxFrames) override;

    /** Why read() returned -1. */
    FfmpegDecoder::Status getFailure() const noexcept { return failure; }

private:
    struct Chunk
    {
        juce::AudioBuffer<float> samples;
        int numFrames = 0; // -1: the decoder failed
        bool endsSegment = false;
    };

    struct Worker
    {
        std::unique_ptr<FfmpegDecoder> decoder;
        Chunk filling, ready;
        bool readyFull = false; // guarded by lock
        std::thread thread;
    };

    void decodeSegments (size_t index);
    bool handOver (Worker& worker);

    const juce::int64 declaredFrames;
    const int numChannels, segmentFrames;
    const juce::int64 numSegments;
    std::vector<std::unique_ptr<Worker>> workers;

    std::mutex lock;
    std::condition_variable changed;
    bool abandon = false; // guarded by lock

    // The reading side only.
    juce::int64 readSegment = 0;
    int readOffset = 0;
    bool finished = false;
    FfmpegDecoder::Status failure = FfmpegDecoder::Status::ok;

    JUCE_DECLARE_NON_COPYABLE (SegmentedDecoder)
};
