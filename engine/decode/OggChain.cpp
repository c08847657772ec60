#include "OggChain.h"

#include <cstring>

namespace
{
constexpr int headerSize = 27;
constexpr uint8_t beginningOfStreamFlag = 0x02, endOfStreamFlag = 0x04;
constexpr int id3v1Size = 128;
constexpr juce::int64 largest = (juce::int64) 1 << 62;

juce::int64 addGranule (juce::int64 sum, juce::int64 granule)
{
    if (granule <= 0)
        return sum;

    return granule >= largest - sum ? largest : sum + granule;
}

/** Where the pages begin: after an ID3v2 tag, which some taggers put even
    before an Ogg file's first page. */
juce::int64 skipId3v2 (juce::InputStream& stream)
{
    uint8_t tag[10] = {};

    if (stream.read (tag, 10) != 10 || std::memcmp (tag, "ID3", 3) != 0)
        return stream.setPosition (0) ? 0 : -1;

    const auto size = ((juce::int64) (tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7) | (tag[9] & 0x7f);
    const auto end = 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);
    return stream.setPosition (end) ? end : -1;
}

/** Where the pages must end: the file's end, or an ID3v1 tag before it. */
juce::int64 findPagesEnd (juce::InputStream& file)
{
    const auto total = file.getTotalLength();
    char tag[3] = {};

    if (total >= id3v1Size && file.setPosition (total - id3v1Size) && file.read (tag, 3) == 3 && std::memcmp (tag, "TAG", 3) == 0)
        return total - id3v1Size;

    return total;
}
} // namespace

OggChain::Links OggChain::scan (juce::InputStream& file)
{
    Links links;

    const auto pagesEnd = findPagesEnd (file);

    if (! file.setPosition (0))
    {
        links.whole = false;
        return links;
    }

    juce::BufferedInputStream stream (file, 1 << 16);
    juce::int64 position = skipId3v2 (stream), linkGranule = -1;
    uint32_t linkSerial = 0;
    bool previousBegan = false, linkClosed = false;

    if (position < 0)
    {
        links.whole = false;
        return links;
    }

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

        const bool begins = (header[5] & beginningOfStreamFlag) != 0;

        const auto granule = (juce::int64) juce::ByteOrder::littleEndianInt64 (header + 6);
        const auto serial = juce::ByteOrder::littleEndianInt (header + 14);

        // The streams of one link (audio and video, say) all begin before
        // any of them goes on; a link that begins after pages of another
        // follows it.
        if (begins && ! previousBegan)
        {
            links.starts.push_back (position);
            links.lastGranules = addGranule (links.lastGranules, linkGranule);

            if (links.count > 0 && ! linkClosed)
                links.whole = false;

            ++links.count;
            linkClosed = false;
            linkSerial = serial;
            linkGranule = -1;
        }

        previousBegan = begins;

        // -1: no packet ends on this page.
        if (serial == linkSerial && granule >= 0)
            linkGranule = granule;

        if (serial == linkSerial && (header[5] & endOfStreamFlag) != 0)
            linkClosed = true;

        position += headerSize + numSegments + bodySize;

        if (! stream.setPosition (position))
            break;
    }

    links.lastGranules = addGranule (links.lastGranules, linkGranule);
    links.whole = links.whole && position == pagesEnd;
    return links;
}
