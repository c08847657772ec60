#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

/** A fixed set of chunks passed from one decoding thread to the reader and
    back, in order: the decoding thread fills empty chunks and hands them
    over, the reader uses the oldest and gives it back. Memory stays at the
    chunks made up front, however long the stream.

    Threads: takeEmpty() and handOver() on the one decoding thread; front()
    and giveBack() on the one reading thread, which alone calls abandon(),
    and then no longer reads. */
template <typename Chunk>
class ChunkQueue
{
public:
    ChunkQueue (size_t numChunks, const std::function<void (Chunk&)>& prepare)
        : chunks (numChunks)
    {
        for (auto& chunk : chunks)
        {
            prepare (chunk);
            empty.push_back (&chunk);
        }
    }

    /** An empty chunk to fill (only this thread touches it until it is
        handed over), waiting for one; nullptr once abandoned. */
    Chunk* takeEmpty()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this]
                      { return abandoned || ! empty.empty(); });

        if (abandoned)
            return nullptr;

        auto* chunk = empty.back();
        empty.pop_back();
        return chunk;
    }

    /** Hands a filled chunk on to the reader; false once abandoned. */
    bool handOver (Chunk& chunk)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (abandoned)
                return false;

            full.push_back (&chunk);
        }

        changed.notify_all();
        return true;
    }

    /** The oldest chunk handed over and not given back, waiting for one. */
    Chunk& front()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this]
                      { return ! full.empty(); });
        return *full.front();
    }

    /** Gives the chunk front() returned back, to be filled again. */
    void giveBack()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            empty.push_back (full.front());
            full.pop_front();
        }

        changed.notify_all();
    }

    /** Stops the decoding side: it gets no more empty chunks, and what it
        hands over goes nowhere. */
    void abandon()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            abandoned = true;
        }

        changed.notify_all();
    }

private:
    std::vector<Chunk> chunks; // made once: the queues point into it
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Chunk*> full; // guarded by lock
    std::vector<Chunk*> empty; // guarded by lock
    bool abandoned = false; // guarded by lock
};
