#include "ReadAheadDecoder.h"

ReadAheadDecoder::ReadAheadDecoder (std::unique_ptr<BlockDecoder> source, int channels, int framesPerBlock)
    : decoder (std::move (source)),
      length (decoder->getLengthInFrames()),
      numChannels (channels),
      blockFrames (framesPerBlock)
{
    for (auto& slot : slots)
        slot.samples.setSize (numChannels, blockFrames);

    thread = std::thread ([this]
                          { decodeAll(); });
}

ReadAheadDecoder::~ReadAheadDecoder()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        abandon = true;
    }

    changed.notify_all();
    thread.join();
}

void ReadAheadDecoder::decodeAll()
{
    for (int writeSlot = 0;; writeSlot = (writeSlot + 1) % numSlots)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this]
                          { return abandon || numFull < numSlots; });

            if (abandon)
                return;
        }

        // The slot is free: only this thread touches it until it is handed over.
        auto& slot = slots[writeSlot];
        slot.numFrames = decoder->read (slot.samples.getArrayOfWritePointers(), blockFrames);

        {
            const std::lock_guard<std::mutex> guard (lock);
            ++numFull;
        }

        changed.notify_all();

        if (slot.numFrames <= 0)
            return; // the end, or damage: the reader sees which
    }
}

void ReadAheadDecoder::releaseSlot()
{
    readOffset = 0;
    readSlot = (readSlot + 1) % numSlots;

    {
        const std::lock_guard<std::mutex> guard (lock);
        --numFull;
    }

    changed.notify_all();
}

int ReadAheadDecoder::readInPlace (const float* const*& frames, int maxFrames)
{
    // The slot the last call gave out the end of goes back only now.
    if (slotUsedUp)
    {
        slotUsedUp = false;
        releaseSlot();
    }

    if (finished)
        return 0;

    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this]
                      { return numFull > 0; });
    }

    auto& slot = slots[readSlot];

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
