#pragma once

#include "BlockDecoder.h"
#include "ChunkQueue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>

/** Runs another decoder on a thread of its own, a few blocks ahead of the
    reader, so that decoding overlaps with resampling and writing. Memory
    stays at a fixed number of blocks whatever the file's length.

    Destroying it stops the thread, without waiting for the rest of the file. */
class ReadAheadDecoder : public BlockDecoder
{
public:
    ReadAheadDecoder (std::unique_ptr<BlockDecoder> source, int numChannels, int blockFrames);
    ~ReadAheadDecoder() override;

    juce::int64 getLengthInFrames() const override { return length; }
    int read (float* const* dest, int maxFrames) override;
    int readInPlace (const float* const*& frames, int maxFrames) override;
    std::optional<Format> beginNextFormat() override;

private:
    struct Slot
    {
        juce::AudioBuffer<float> samples;
        int numFrames = 0; // as BlockDecoder::read returns it
        std::optional<Format> next; // with no frames: the stream goes on in this format
    };

    void decodeAll();

    std::unique_ptr<BlockDecoder> decoder;
    const juce::int64 length;
    int numChannels; // delivered now: the reading side only
    const int blockFrames;
    ChunkQueue<Slot> slots;

    int readOffset = 0; // the reading side only
    bool finished = false, slotUsedUp = false; // the reading side only
    std::optional<Format> nextFormat; // the reading side only: met, not yet begun
    const float* inPlace[2] = {}; // the reading side only
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (ReadAheadDecoder)
};
