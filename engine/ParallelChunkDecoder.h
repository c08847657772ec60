#pragma once

#include "BlockDecoder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** Decodes one file on several threads at once. The file is cut into chunks
    of a fixed number of frames; each thread has a seekable decoder of its
    own on the file and takes every n-th chunk, and the reader gets the
    chunks in order. Memory stays at a fixed number of chunks whatever the
    file's length.

    A thread starts decoding `leadInFrames` before its chunk and drops those
    frames: the data around every seam is then read straight through by both
    neighbouring decoders, so a hole or an error there is reported as a
    single decoder reading the whole file would report it.

    Destroying it stops the threads, without waiting for the rest of the file. */
class ParallelChunkDecoder : public BlockDecoder
{
public:
    /** All decoders must be open on the same input and able to seek. */
    ParallelChunkDecoder (std::vector<std::unique_ptr<BlockDecoder>> decodersToUse, int numChannels, int chunkFrames, int leadInFrames);
    ~ParallelChunkDecoder() override;

    juce::int64 getLengthInFrames() const override { return length; }
    int read (float* const* dest, int maxFrames) override;

private:
    struct Slot
    {
        juce::AudioBuffer<float> samples;
        int numFrames = 0; // fewer than the chunk's length when the data ended early
        bool damaged = false;
        juce::int64 chunk = -1; // the chunk it holds once complete, guarded by lock
    };

    void decodeChunks (size_t thread);
    void decodeChunk (BlockDecoder& decoder, juce::int64 chunk, juce::int64& position, Slot& slot);
    int readFrames (BlockDecoder& decoder, float* const* dest, int numFrames);
    juce::int64 getChunkLength (juce::int64 chunk) const;

    std::vector<std::unique_ptr<BlockDecoder>> decoders;
    const juce::int64 length;
    const int numChannels, chunkFrames, leadInFrames;
    const juce::int64 numChunks;
    std::vector<Slot> slots;

    std::mutex lock;
    std::condition_variable changed;
    juce::int64 chunksDone = 0; // chunks the reader has finished with, guarded by lock
    std::atomic<bool> abandon { false };

    juce::int64 readChunk = 0; // the reading side only
    int readOffset = 0; // the reading side only
    bool haveChunk = false, finished = false; // the reading side only
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (ParallelChunkDecoder)
};
