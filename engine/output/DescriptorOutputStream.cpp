/*
 * Double-buffered writing to a file descriptor: write() fills one buffer while a writer thread
 * puts the other into the file with pwrite, and a second thread can flush finished data to the
 * disk ahead of time. At most one buffer is in flight, so handOver() waits for the last one before
 * it swaps the two. The threads leave their errors in writerError and syncError, which reach
 * status only through waitForWriter() and waitForSync() on the calling thread. Once status has
 * failed, write() takes nothing more.
 */
#include "DescriptorOutputStream.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

DescriptorOutputStream::DescriptorOutputStream (int fileDescriptor,
                                                size_t size,
                                                bool shouldStartWriteback,
                                                juce::int64 syncInterval,
                                                std::function<int (int)> sync)
    : descriptor (fileDescriptor),
      bufferSize (size),
      startWriteback (shouldStartWriteback),
      filling (size),
      syncEvery (syncInterval),
      syncData (sync != nullptr ? std::move (sync) : [] (int fd)
                    { return ::fdatasync (fd); })
{
    // The stream begins at the descriptor's current offset. After this the offset is tracked here,
    // since pwrite does not move the descriptor's own. A descriptor that cannot seek, such as a
    // pipe, fails the status at once.
    const auto start = ::lseek (descriptor, 0, SEEK_CUR);

    if (start < 0)
        status = juce::Result::fail (std::strerror (errno));
    else
        position = bufferStart = writtenThrough = writebackStarted = start;
}

DescriptorOutputStream::~DescriptorOutputStream()
{
    flush();

    if (writer.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            quit = true;
        }

        changed.notify_all();
        writer.join();
    }

    // Only after the writer is joined: its last writeAt() may be what starts this thread.
    if (syncer.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard (syncLock);
            syncQuit = true;
        }

        syncChanged.notify_all();
        syncer.join();
    }
}

void DescriptorOutputStream::waitForSync()
{
    std::unique_lock<std::mutex> guard (syncLock);
    // Requests come from the writing side, so only after a flush() does this cover everything
    // written so far.
    syncChanged.wait (guard, [this]
                      { return ! syncAsked && ! syncing; });

    if (syncError.isNotEmpty() && status.wasOk())
        status = juce::Result::fail (syncError);
}

void DescriptorOutputStream::syncWhenAsked()
{
    std::unique_lock<std::mutex> guard (syncLock);

    for (;;)
    {
        syncChanged.wait (guard, [this]
                          { return syncAsked || syncQuit; });

        // Asked is tested before quit, so a request made just before destruction is still carried
        // out.
        if (! syncAsked)
            return;

        syncAsked = false;
        syncing = true;
        // Unlocked during the flush, so that the writing side can see it is busy and go on instead
        // of waiting for the disk.
        guard.unlock();

        const auto result = syncData (descriptor);
        const auto error = result != 0 ? juce::String (std::strerror (errno)) : juce::String();

        guard.lock();
        syncing = false;

        if (syncError.isEmpty())
            syncError = error;

        syncChanged.notify_all();
    }
}

bool DescriptorOutputStream::writeAt (const char* data, size_t numBytes, juce::int64 offset, juce::String& error)
{
    // pwrite may take fewer bytes than it was given, so the rest is offered again from where it
    // stopped. An interrupted call is repeated; a result of zero counts as a failure, or the loop
    // might never end.
    while (numBytes > 0)
    {
        const auto written = ::pwrite (descriptor, data, numBytes, (off_t) offset);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            if (written < 0 && errno == EFBIG)
                tooLarge = true;

            error = written < 0 ? std::strerror (errno) : "nothing was written";
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
        offset += written;
    }

    startWritebackIfDue (offset);
    return true;
}

void DescriptorOutputStream::startWritebackIfDue (juce::int64 writtenUpTo)
{
    // Going back to patch an earlier part leaves the mark where it is, so that those bytes do not
    // count as new data.
    writtenThrough = juce::jmax (writtenThrough, writtenUpTo);

#if JUCE_LINUX
    constexpr juce::int64 chunk = 2 << 20;

    // Only for data written in order from the start (the header is patched
    // at the end, and is small).
    if (startWriteback && writtenThrough - writebackStarted >= chunk)
    {
        ::sync_file_range (descriptor, writebackStarted, writtenThrough - writebackStarted, SYNC_FILE_RANGE_WRITE);
        writebackStarted = writtenThrough;
    }
#endif

    // A flush to the disk ahead, unless the last one is still at it.
    if (startWriteback && syncEvery > 0 && writtenThrough - syncAskedAt >= syncEvery)
    {
        {
            const std::lock_guard<std::mutex> guard (syncLock);

            // syncAskedAt stays as it was, so the next write asks again. With 8 MiB steps and a
            // flush still running at 16 MiB, the request goes out with the first write after it
            // finishes.
            if (syncAsked || syncing)
                return;

            syncAsked = true;

            if (! syncer.joinable())
                syncer = std::thread ([this]
                                      { syncWhenAsked(); });
        }

        syncAskedAt = writtenThrough;
        syncChanged.notify_all();
    }
}

void DescriptorOutputStream::writeHandedOver()
{
    for (;;)
    {
        size_t size = 0;
        juce::int64 start = 0;

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this]
                          { return pending || quit; });

            if (! pending)
                return;

            size = writingSize;
            start = writingStart;
        }

        // The buffer is this thread's until it says it is done.
        juce::String error;
        // Written without the lock: while pending is set, handOver() does not get past
        // waitForWriter() to swap the buffers.
        writeAt (writing, size, start, error);

        {
            const std::lock_guard<std::mutex> guard (lock);
            pending = false;

            if (writerError.isEmpty())
                writerError = error;
        }

        changed.notify_all();
    }
}

void DescriptorOutputStream::waitForWriter()
{
    if (! writer.joinable())
        return;

    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this]
                  { return ! pending; });

    if (writerError.isNotEmpty() && status.wasOk())
        status = juce::Result::fail (writerError);
}

bool DescriptorOutputStream::handOver()
{
    if (bytesInBuffer == 0)
        return status.wasOk();

    waitForWriter();

    if (! status.wasOk())
        return false;

    // The second buffer and the thread are made when the first buffer fills, so a short stream
    // needs neither.
    if (! writer.joinable())
    {
        writing.malloc (bufferSize);
        writer = std::thread ([this]
                              { writeHandedOver(); });
    }

    std::swap (filling, writing);

    {
        const std::lock_guard<std::mutex> guard (lock);
        writingSize = bytesInBuffer;
        writingStart = bufferStart;
        pending = true;
    }

    changed.notify_all();
    // The next buffer continues in the file where this one ends, whether or not this one is
    // written yet.
    bufferStart += (juce::int64) bytesInBuffer;
    bytesInBuffer = 0;
    return true;
}

void DescriptorOutputStream::flush()
{
    // Less than a buffer is written here: a thread only once one fills.
    if (bytesInBuffer > 0 && status.wasOk() && ! writer.joinable())
    {
        juce::String error;

        if (! writeAt (filling, bytesInBuffer, bufferStart, error))
            status = juce::Result::fail (error);

        bufferStart += (juce::int64) bytesInBuffer;
        bytesInBuffer = 0;
    }

    // With a writer running, the partly filled buffer goes through it too, behind the one before.
    // Otherwise the buffer is already empty here, unless the status has failed.
    handOver();
    waitForWriter();
    // After a failure handOver() leaves its bytes in the buffer; they are dropped here.
    bytesInBuffer = 0;
}

bool DescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return status.wasOk();

    // A buffer holds one unbroken run of bytes from bufferStart, so it must be emptied before the
    // position jumps.
    flush();

    if (! status.wasOk())
        return false;

    if (newPosition < 0)
    {
        status = juce::Result::fail ("a negative position");
        return false;
    }

    position = bufferStart = newPosition;
    return true;
}

juce::int64 DescriptorOutputStream::getPosition()
{
    return position;
}

bool DescriptorOutputStream::write (const void* data, size_t numBytes)
{
    if (! status.wasOk())
        return false;

    const auto* source = static_cast<const char*> (data);
    // Counts bytes as they are accepted, so getPosition() includes those still in a buffer.
    position += (juce::int64) numBytes;

    while (numBytes > 0)
    {
        // With a 1000-byte buffer holding 300, a write of 2500 copies 700, 1000 and 800 bytes and
        // hands over twice. A full buffer goes at once, so each pass finds room.
        const auto numThisTime = juce::jmin (numBytes, bufferSize - bytesInBuffer);
        std::memcpy (filling + bytesInBuffer, source, numThisTime);
        bytesInBuffer += numThisTime;
        source += numThisTime;
        numBytes -= numThisTime;

        // A failure here comes from an earlier buffer; this one's own result shows at the next
        // hand-over or flush().
        if (bytesInBuffer == bufferSize && ! handOver())
            return false;
    }

    return true;
}

#endif
