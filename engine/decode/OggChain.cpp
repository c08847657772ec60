#include "OggChain.h"

#include <string>

namespace
{
constexpr int headerSize = 27;
constexpr uint8_t beginningOfStreamFlag = 0x02;

/** What decides how a stream decodes, from the first packet of its first
    page (the codec's identification header): the codec, and its channels
    and rate where the header has them; for a codec not known here, its
    first bytes. */
std::string getFormatKey (const uint8_t* packet, int size)
{
    const auto startsWith = [&] (const char* magic, int length)
    { return size >= length && std::memcmp (packet, magic, (size_t) length) == 0; };

    const auto* bytes = reinterpret_cast<const char*> (packet);

    if (startsWith ("\x01vorbis", 7) && size >= 16)
        return { bytes, 16 }; // version, channels, rate
    if (startsWith ("OpusHead", 8) && size >= 10)
        return { bytes, 10 }; // version, channels (Opus always decodes at 48 kHz)
    if (startsWith ("\x7f"
                    "FLAC",
                    5)
        && size >= 30)
        return std::string (bytes, 5) + std::string (bytes + 27, 3); // STREAMINFO's rate and channels

    return { bytes, (size_t) juce::jmax (0, juce::jmin (size, 8)) };
}
} // namespace

OggChain::Links OggChain::scan (juce::InputStream& file)
{
    Links links;

    if (! file.setPosition (0))
        return links;

    juce::BufferedInputStream stream (file, 1 << 16);
    juce::int64 position = 0, linkGranule = -1;
    uint32_t linkSerial = 0;
    bool previousBegan = false;
    std::string firstKey;

    for (;;)
    {
        uint8_t header[headerSize + 255];

        if (stream.read (header, headerSize) != headerSize || std::memcmp (header, "OggS", 4) != 0)
            break;

        const int numSegments = header[26];

        if (stream.read (header + headerSize, numSegments) != numSegments)
            break;

        int bodySize = 0;

        for (int i = 0; i < numSegments; ++i)
            bodySize += header[headerSize + i];

        // A link's identification header is the first packet of its first
        // page; a few dozen bytes tell its format.
        uint8_t firstPacket[64];
        int firstPacketSize = 0;
        const bool begins = (header[5] & beginningOfStreamFlag) != 0;

        if (begins && ! previousBegan)
        {
            firstPacketSize = juce::jmin ((int) sizeof (firstPacket), bodySize, (int) header[headerSize]);

            if (stream.read (firstPacket, firstPacketSize) != firstPacketSize)
                break;
        }

        const auto granule = (juce::int64) juce::ByteOrder::littleEndianInt64 (header + 6);
        const auto serial = juce::ByteOrder::littleEndianInt (header + 14);

        // The streams of one link (audio and video, say) all begin before
        // any of them goes on; a link that begins after pages of another
        // follows it.
        if (begins && ! previousBegan)
        {
            const auto key = getFormatKey (firstPacket, firstPacketSize);

            if (links.count == 0)
                firstKey = key;
            else if (key != firstKey)
                links.sameFormat = false;

            if (linkGranule > 0)
                links.lastGranules += linkGranule;

            ++links.count;
            linkSerial = serial;
            linkGranule = -1;
        }

        previousBegan = begins;

        // -1: no packet ends on this page.
        if (serial == linkSerial && granule >= 0)
            linkGranule = granule;

        position += headerSize + numSegments + bodySize;

        if (! stream.setPosition (position))
            break;
    }

    if (linkGranule > 0)
        links.lastGranules += linkGranule;

    return links;
}
