#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/** A buffered output stream on an open POSIX file descriptor, which it does
    not own: for files that have no name to open them by (O_TMPFILE).

    Once a whole buffer's worth is written, each full buffer goes to the
    file on a thread of its own while the next one fills, so that the
    caller does not wait for the file system (nor for a disk that is slow to
    take the data). flush() and setPosition() wait until everything handed
    on is in the file. Any failed write or seek is kept in getStatus(),
    which is up to date after flush().

    Threads: one thread at a time calls it; the writing thread is its own. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    /** With startWriteback, the data is handed to the disk every few MiB as
        it is written (Linux), and every `syncEvery` bytes a thread of its
        own flushes what is there to the disk (with `syncData`, fdatasync
        unless a test says otherwise), one flush at a time: so that the
        flush to the disk at the end only has the last of it to do, not the
        whole file's allocation (about 25 ms for 50 MB on ext4). */
    DescriptorOutputStream (int fileDescriptor,
                            size_t bufferSize,
                            bool startWriteback = false,
                            juce::int64 syncEvery = 8 << 20,
                            std::function<int (int)> syncData = nullptr);
    ~DescriptorOutputStream() override;

    /** Waits for a flush to the disk that is under way, if any. A flush that
        failed makes the status fail: its error is reported once only, so a
        later fdatasync of the same file could succeed without the data. */
    void waitForSync();

    const juce::Result& getStatus() const noexcept { return status; }

    /** Whether a write failed because the file would have grown past what
        its file system (or the process's file size limit) allows. */
    bool wasTooLarge() const noexcept { return tooLarge; }

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool handOver();
    void waitForWriter();
    void writeHandedOver();
    bool writeAt (const char* data, size_t numBytes, juce::int64 offset, juce::String& error);
    void startWritebackIfDue (juce::int64 writtenUpTo);
    void syncWhenAsked();

    const int descriptor;
    const size_t bufferSize;
    const bool startWriteback;
    juce::HeapBlock<char> filling, writing;
    size_t bytesInBuffer = 0;
    juce::int64 position = 0, bufferStart = 0; // where filling[0] goes in the file
    juce::Result status = juce::Result::ok();
    std::atomic<bool> tooLarge { false };

    // The writing side: used by whichever thread writes, never by two at once.
    juce::int64 writtenThrough = 0, writebackStarted = 0;

    std::mutex lock;
    std::condition_variable changed;
    std::thread writer;
    size_t writingSize = 0; // guarded by lock, as are the three below
    juce::int64 writingStart = 0;
    bool pending = false, quit = false;
    juce::String writerError;

    // Flushing ahead to the disk, asked for by the writing side.
    const juce::int64 syncEvery;
    const std::function<int (int)> syncData;
    juce::int64 syncAskedAt = 0; // the writing side only
    std::mutex syncLock;
    std::condition_variable syncChanged;
    std::thread syncer;
    bool syncAsked = false, syncing = false, syncQuit = false; // guarded by syncLock, as is syncError
    juce::String syncError;

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};

#endif
