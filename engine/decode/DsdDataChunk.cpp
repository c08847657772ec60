#include "DsdDataChunk.h"

#include <cstring>

namespace
{
constexpr int maxChunks = 4096;

__extension__ typedef unsigned __int128 Wide; // a count times the channels may pass 2^64

bool hasId (juce::InputStream& stream, juce::int64 position, const char* id)
{
    char read[4];
    return stream.setPosition (position) && stream.read (read, 4) == 4 && std::memcmp (read, id, 4) == 0;
}

juce::uint64 readUint64LittleEndian (juce::InputStream& stream)
{
    return (juce::uint64) stream.readInt64();
}

juce::uint64 readUint64BigEndian (juce::InputStream& stream)
{
    return (juce::uint64) stream.readInt64BigEndian();
}

bool isWholeDsf (juce::InputStream& stream, juce::uint64 total)
{
    // "DSD " chunk (28 bytes), then "fmt ": version, format, channel type,
    // channels, rate, bits per sample, sample count, block size per channel.
    constexpr juce::int64 fmtStart = 28;

    if (! hasId (stream, fmtStart, "fmt "))
        return false;

    const auto fmtSize = readUint64LittleEndian (stream);

    if (fmtSize < 52 || fmtSize > total || ! stream.setPosition (fmtStart + 24))
        return false;

    const auto channels = (juce::uint64) (juce::uint32) stream.readInt();
    stream.readInt(); // rate
    stream.readInt(); // bits per sample
    const auto samples = readUint64LittleEndian (stream);
    const auto blockBytes = (juce::uint64) (juce::uint32) stream.readInt();
    const auto dataStart = (juce::int64) (fmtStart + fmtSize);

    if (channels == 0 || blockBytes == 0 || ! hasId (stream, dataStart, "data"))
        return false;

    const auto dataSize = readUint64LittleEndian (stream);

    if (dataSize < 12 || dataSize > total - (juce::uint64) dataStart)
        return false;

    const auto bytesPerChannel = samples / 8 + (samples % 8 != 0 ? 1 : 0);
    const auto blocks = bytesPerChannel / blockBytes + (bytesPerChannel % blockBytes != 0 ? 1 : 0);
    const auto dataBytes = (Wide) (dataSize - 12);

    return (Wide) bytesPerChannel * channels <= dataBytes && dataBytes <= (Wide) blocks * blockBytes * channels;
}

bool isWholeDsdiff (juce::InputStream& stream, juce::uint64 total)
{
    // FRM8, its size, "DSD ", then chunks of an id, a 64-bit size and a
    // body padded to an even length; the sound data is "DSD " (or "DST ",
    // compressed).
    juce::uint64 position = 16;

    for (int i = 0; i < maxChunks && position + 12 <= total; ++i)
    {
        char id[4];

        if (! stream.setPosition ((juce::int64) position) || stream.read (id, 4) != 4)
            return false;

        const auto size = readUint64BigEndian (stream);

        if (size > total)
            return false;

        if (std::memcmp (id, "DSD ", 4) == 0 || std::memcmp (id, "DST ", 4) == 0)
            return position + 12 + size <= total;

        position += 12 + size + (size & 1);
    }

    return false;
}
} // namespace

bool DsdDataChunk::isWhole (juce::InputStream& stream)
{
    const auto length = stream.getTotalLength();

    if (length < 16)
        return true;

    const auto total = (juce::uint64) length;

    if (hasId (stream, 0, "DSD "))
        return isWholeDsf (stream, total);

    if (hasId (stream, 0, "FRM8") && hasId (stream, 12, "DSD "))
        return isWholeDsdiff (stream, total);

    return true;
}
