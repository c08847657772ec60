#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS

/** A buffered output stream on an open POSIX file descriptor, which it does
    not own: for files that have no name to open them by (O_TMPFILE).
    Any failed write or seek is kept in getStatus(). One thread at a time. */
class DescriptorOutputStream : public juce::OutputStream
{
public:
    /** With startWriteback, the data is handed to the disk every few MiB as
        it is written (Linux), so that a flush to the disk at the end only
        waits for the last of it. */
    DescriptorOutputStream (int fileDescriptor, size_t bufferSize, bool startWriteback = false);
    ~DescriptorOutputStream() override;

    const juce::Result& getStatus() const noexcept { return status; }

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeAll (const char* data, size_t numBytes);
    void startWritebackIfDue();

    int descriptor;
    juce::HeapBlock<char> buffer;
    size_t bufferSize, bytesInBuffer = 0;
    juce::int64 position = 0;
    const bool startWriteback;
    juce::int64 fileOffset = 0, writtenThrough = 0, writebackStarted = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};

#endif
