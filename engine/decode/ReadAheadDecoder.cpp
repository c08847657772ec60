#include "ReadAheadDecoder.h"

namespace
{
// Enough for decoding to run ahead through a slow block of the reader's.
constexpr size_t numSlots = 4;
} // namespace

ReadAheadDecoder::ReadAheadDecoder (std::unique_ptr<BlockDecoder> source, int channels, int framesPerBlock)
    : decoder (std::move (source)),
      length (decoder->getLengthInFrames()),
      numChannels (channels),
      blockFrames (framesPerBlock),
      slots (numSlots, [channels, framesPerBlock] (Slot& slot)
             { slot.samples.setSize (channels, framesPerBlock); })
{
    thread = std::thread ([this]
                          { decodeAll(); });
}

ReadAheadDecoder::~ReadAheadDecoder()
{
    slots.abandon();
    thread.join();
}

void ReadAheadDecoder::decodeAll()
{
    for (;;)
    {
        auto* slot = slots.takeEmpty();

        if (slot == nullptr)
            return;

        const auto numFrames = decoder->read (slot->samples.getArrayOfWritePointers(), blockFrames);
        slot->numFrames = numFrames;

        // The end, or damage: the reader sees which.
        if (! slots.handOver (*slot) || numFrames <= 0)
            return;
    }
}

int ReadAheadDecoder::readInPlace (const float* const*& frames, int maxFrames)
{
    // The slot the last call gave out the end of goes back only now.
    if (slotUsedUp)
    {
        slotUsedUp = false;
        readOffset = 0;
        slots.giveBack();
    }

    if (finished)
        return 0;

    auto& slot = slots.front();

    if (slot.numFrames <= 0)
    {
        finished = true;
        return slot.numFrames < 0 ? -1 : 0;
    }

    const auto numThisTime = juce::jmin (maxFrames, slot.numFrames - readOffset);

    for (int ch = 0; ch < numChannels; ++ch)
        inPlace[ch] = slot.samples.getReadPointer (ch, readOffset);

    frames = inPlace;
    readOffset += numThisTime;
    slotUsedUp = readOffset == slot.numFrames;
    return numThisTime;
}

int ReadAheadDecoder::read (float* const* dest, int maxFrames)
{
    return readByCopying (dest, maxFrames, numChannels);
}
