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

int ReadAheadDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    while (done < maxFrames && ! finished)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this]
                          { return numFull > 0; });
        }

        auto& slot = slots[readSlot];

        if (slot.numFrames <= 0)
        {
            finished = true;

            if (slot.numFrames < 0)
                return -1;

            break;
        }

        const auto numThisTime = juce::jmin (maxFrames - done, slot.numFrames - readOffset);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (slot.samples.getReadPointer (ch, readOffset), numThisTime, dest[ch] + done);

        done += numThisTime;
        readOffset += numThisTime;

        if (readOffset == slot.numFrames)
        {
            readOffset = 0;
            readSlot = (readSlot + 1) % numSlots;

            {
                const std::lock_guard<std::mutex> guard (lock);
                --numFull;
            }

            changed.notify_all();
        }
    }

    return done;
}
