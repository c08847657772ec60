#include "ReadAheadDecoder.h"

#include <utility>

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
      // Two channels whatever the first link has: a chained file's next may
      // have two.
      slots (numSlots, [framesPerBlock] (Slot& slot)
             { slot.samples.setSize (2, framesPerBlock); })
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
        slot->next = numFrames == 0 ? decoder->beginNextFormat() : std::nullopt;

        // The end, or damage: the reader sees which.
        if (! slots.handOver (*slot) || (numFrames <= 0 && ! slot->next.has_value()))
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

    if (finished || nextFormat.has_value())
        return 0;

    auto& slot = slots.front();

    // A link in another format begins: the caller takes it up before
    // reading on.
    if (slot.numFrames == 0 && slot.next.has_value())
    {
        nextFormat = slot.next;
        slotUsedUp = true;
        return 0;
    }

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

std::optional<BlockDecoder::Format> ReadAheadDecoder::beginNextFormat()
{
    if (nextFormat.has_value())
        numChannels = nextFormat->numChannels;

    return std::exchange (nextFormat, std::nullopt);
}

int ReadAheadDecoder::read (float* const* dest, int maxFrames)
{
    return readByCopying (dest, maxFrames, numChannels);
}
