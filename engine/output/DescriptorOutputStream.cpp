#include "DescriptorOutputStream.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <unistd.h>

DescriptorOutputStream::DescriptorOutputStream (int fileDescriptor, size_t size)
    : descriptor (fileDescriptor), buffer (size), bufferSize (size)
{
    const auto start = ::lseek (descriptor, 0, SEEK_CUR);

    if (start < 0)
        status = juce::Result::fail (std::strerror (errno));
    else
        position = start;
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
    }

    return true;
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
