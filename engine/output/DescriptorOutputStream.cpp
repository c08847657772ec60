#include "DescriptorOutputStream.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

DescriptorOutputStream::DescriptorOutputStream (int fileDescriptor, size_t size, bool shouldStartWriteback)
    : descriptor (fileDescriptor), buffer (size), bufferSize (size), startWriteback (shouldStartWriteback)
{
    const auto start = ::lseek (descriptor, 0, SEEK_CUR);

    if (start < 0)
        status = juce::Result::fail (std::strerror (errno));
    else
        position = fileOffset = writtenThrough = writebackStarted = start;
}

DescriptorOutputStream::~DescriptorOutputStream()
{
    flush();
}

bool DescriptorOutputStream::writeAll (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            status = juce::Result::fail (written < 0 ? std::strerror (errno) : "nothing was written");
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
        fileOffset += written;
        writtenThrough = juce::jmax (writtenThrough, fileOffset);
    }

    startWritebackIfDue();
    return true;
}

void DescriptorOutputStream::startWritebackIfDue()
{
#if JUCE_LINUX
    constexpr juce::int64 chunk = 8 << 20;

    // Only for data written in order from the start (the header is patched
    // at the end, and is small).
    if (startWriteback && writtenThrough - writebackStarted >= chunk)
    {
        ::sync_file_range (descriptor, writebackStarted, writtenThrough - writebackStarted, SYNC_FILE_RANGE_WRITE);
        writebackStarted = writtenThrough;
    }
#endif
}

void DescriptorOutputStream::flush()
{
    if (bytesInBuffer > 0 && status.wasOk())
        writeAll (buffer, bytesInBuffer);

    bytesInBuffer = 0;
}

bool DescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return status.wasOk();

    flush();

    if (! status.wasOk())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        status = juce::Result::fail (std::strerror (errno));
        return false;
    }

    position = newPosition;
    fileOffset = newPosition;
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

    position += (juce::int64) numBytes;

    if (bytesInBuffer + numBytes <= bufferSize)
    {
        std::memcpy (buffer + bytesInBuffer, data, numBytes);
        bytesInBuffer += numBytes;
        return true;
    }

    flush();

    if (numBytes < bufferSize)
    {
        std::memcpy (buffer, data, numBytes);
        bytesInBuffer = numBytes;
        return status.wasOk();
    }

    return writeAll (static_cast<const char*> (data), numBytes);
}

#endif
