/*
 * Wraps a stream so that each read is compared with the length taken at construction, and a
 * shortfall sets a flag that stays set.
 */
#include "GuardedInputStream.h"

GuardedInputStream::GuardedInputStream (std::unique_ptr<juce::InputStream> sourceToRead)
    : source (std::move (sourceToRead)),
      length (source->getTotalLength())
{
}

bool GuardedInputStream::isExhausted()
{
    return source->getPosition() >= length;
}

int GuardedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = source->getPosition();
    const auto numRead = source->read (destBuffer, maxBytesToRead);
    // With length 1000, start 900 and 200 bytes asked for, 100 are due: getting 60 sets the flag,
    // getting 100 does not.
    const auto available = juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytesToRead), length - start);

    if (numRead < available)
        shortRead = true;

    return numRead;
}

juce::int64 GuardedInputStream::getPosition()
{
    return source->getPosition();
}

bool GuardedInputStream::setPosition (juce::int64 newPosition)
{
    return source->setPosition (newPosition);
}
