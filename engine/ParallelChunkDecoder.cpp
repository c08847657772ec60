/*
 * Splits a file into fixed-size chunks, decodes them on one thread per decoder and hands them to
 * the reader in order. Chunks pass through a ring of slots: a worker fills a slot and publishes it
 * by setting its chunk number under the lock, then read() copies it out and raises chunksDone,
 * which frees the slot for reuse. The same condition variable wakes both sides. Damage or an early
 * end travels in the slot, so the reader meets it only after the good chunks before it.
 */
#include "ParallelChunkDecoder.h"

namespace
{
// Two chunks per thread: one being decoded while the other waits to be read.
constexpr size_t slotsPerThread = 2;

// Decoders are asked for this much at a time, so that a stop is seen soon.
constexpr int pieceFrames = 8192;
} // namespace

// The decoder list must not be empty, as the first one supplies the length. The chunk count rounds
// up: 10 frames in chunks of 4 make 3 chunks, the last holding 2.
ParallelChunkDecoder::ParallelChunkDecoder (std::vector<std::unique_ptr<BlockDecoder>> decodersToUse, int channels, int framesPerChunk, int leadIn)
    : decoders (std::move (decodersToUse)),
      length (decoders.front()->getLengthInFrames()),
      numChannels (channels),
      chunkFrames (framesPerChunk),
      leadInFrames (juce::jlimit (0, framesPerChunk, leadIn)),
      numChunks ((length + framesPerChunk - 1) / framesPerChunk),
      slots (decoders.size() * slotsPerThread)
{
    for (auto& slot : slots)
        slot.samples.setSize (numChannels, chunkFrames);

    // Started last, because the threads use the slots at once.
    for (size_t i = 0; i < decoders.size(); ++i)
        threads.emplace_back ([this, i]
                              { decodeChunks (i); });
}

ParallelChunkDecoder::~ParallelChunkDecoder()
{
    {
        // Set under the lock so that no thread can miss the wake-up between testing the flag and
        // going to sleep.
        const std::lock_guard<std::mutex> guard (lock);
        abandon = true;
    }

    changed.notify_all();

    for (auto& thread : threads)
        thread.join();
}

juce::int64 ParallelChunkDecoder::getChunkLength (juce::int64 chunk) const
{
    return juce::jmin ((juce::int64) chunkFrames, length - chunk * chunkFrames);
}

void ParallelChunkDecoder::decodeChunks (size_t thread)
{
    auto& decoder = *decoders[thread];
    const auto numThreads = (juce::int64) decoders.size();
    juce::int64 position = 0;

    for (auto chunk = (juce::int64) thread; chunk < numChunks; chunk += numThreads)
    {
        // The slot count is a multiple of the thread count, so a slot has only one writing thread:
        // with 3 decoders and 6 slots, thread 1 puts chunks 1, 4 and 7 into slots 1, 4 and 1.
        auto& slot = slots[(size_t) (chunk % (juce::int64) slots.size())];

        {
            // The slot is free once the reader is done with the chunk it held.
            std::unique_lock<std::mutex> guard (lock);
            // With 4 slots, chunk 4 reuses slot 0 and so waits until chunksDone is at least 1.
            changed.wait (guard, [&]
                          { return abandon || chunk < chunksDone + (juce::int64) slots.size(); });

            if (abandon)
                return;
        }

        decodeChunk (decoder, chunk, position, slot);

        {
            const std::lock_guard<std::mutex> guard (lock);
            slot.chunk = chunk;
        }

        changed.notify_all();

        // After damage or an early end the reader goes no further.
        if (slot.damaged || slot.numFrames < getChunkLength (chunk))
            return;
    }
}

void ParallelChunkDecoder::decodeChunk (BlockDecoder& decoder, juce::int64 chunk, juce::int64& position, Slot& slot)
{
    const auto start = chunk * chunkFrames;
    const auto from = juce::jmax ((juce::int64) 0, start - leadInFrames);
    const auto chunkLength = (int) getChunkLength (chunk);
    auto* const* dest = slot.samples.getArrayOfWritePointers();

    slot.numFrames = 0;
    slot.damaged = false;

    // The early returns leave position stale, which is harmless: they also leave numFrames at 0,
    // and that ends the thread.
    if (position != from && ! decoder.seek (from))
    {
        slot.damaged = true;
        return;
    }

    // The lead-in goes into the slot too, and is overwritten by the chunk.
    const auto leadIn = (int) (start - from);
    const auto leadInRead = readFrames (decoder, dest, leadIn);

    // Data that ends within the lead-in leaves an empty chunk, not a damaged one; only a negative
    // result marks damage.
    if (leadInRead != leadIn)
    {
        slot.damaged = leadInRead < 0;
        return;
    }

    const auto numRead = readFrames (decoder, dest, chunkLength);
    slot.damaged = numRead < 0;
    slot.numFrames = juce::jmax (0, numRead);
    position = start + slot.numFrames;
}

int ParallelChunkDecoder::readFrames (BlockDecoder& decoder, float* const* dest, int numFrames)
{
    int done = 0;

    while (done < numFrames && ! abandon)
    {
        // With one channel both pointers are the same.
        float* pieces[2] = { dest[0] + done, dest[numChannels - 1] + done };
        const auto numRead = decoder.read (pieces, juce::jmin (pieceFrames, numFrames - done));

        if (numRead < 0)
            return -1;

        if (numRead == 0)
            break;

        done += numRead;
    }

    return done;
}

int ParallelChunkDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    while (done < maxFrames && ! finished)
    {
        if (readChunk == numChunks)
        {
            finished = true;
            break;
        }

        auto& slot = slots[(size_t) (readChunk % (juce::int64) slots.size())];

        // Once seen as complete, the slot belongs to the reader until chunksDone passes it, so the
        // copying below needs no lock.
        if (! haveChunk)
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [&]
                          { return slot.chunk == readChunk; });
            haveChunk = true;
        }

        if (slot.damaged)
        {
            finished = true;
            return -1;
        }

        const auto numThisTime = juce::jmin (maxFrames - done, slot.numFrames - readOffset);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (slot.samples.getReadPointer (ch, readOffset), numThisTime, dest[ch] + done);

        done += numThisTime;
        readOffset += numThisTime;

        // Also true at once for an empty chunk.
        if (readOffset == slot.numFrames)
        {
            // A short chunk is where the data ended: the next read gives 0.
            if (slot.numFrames < getChunkLength (readChunk))
                finished = true;

            {
                const std::lock_guard<std::mutex> guard (lock);
                chunksDone = ++readChunk;
            }

            changed.notify_all();
            readOffset = 0;
            haveChunk = false;
        }
    }

    return done;
}
