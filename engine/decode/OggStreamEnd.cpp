#include "OggStreamEnd.h"

namespace
{
constexpr int headerSize = 27;
constexpr int largestPage = headerSize + 255 + 255 * 255;
constexpr uint8_t endOfStreamFlag = 0x04;
constexpr int id3v1Size = 128;
} // namespace

bool OggStreamEnd::isComplete (juce::InputStream& stream)
{
    auto total = stream.getTotalLength();

    // Some taggers append an ID3v1 tag even to Ogg files: it is not a cut.
    if (total >= id3v1Size + headerSize)
    {
        char tag[3] = {};

        if (stream.setPosition (total - id3v1Size) && stream.read (tag, 3) == 3 && std::memcmp (tag, "TAG", 3) == 0)
            total -= id3v1Size;
    }

    const auto tailSize = (int) juce::jmin ((juce::int64) largestPage, total);

    if (tailSize < headerSize || ! stream.setPosition (total - tailSize))
        return false;

    juce::HeapBlock<uint8_t> tail ((size_t) tailSize);

    if (stream.read (tail.get(), tailSize) != tailSize)
        return false;

    // The last page is the one whose header and body end exactly at the
    // end of the file.
    for (int start = tailSize - headerSize; start >= 0; --start)
    {
        const auto* page = tail.get() + start;

        if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S')
            continue;

        const int numSegments = page[26];

        if (start + headerSize + numSegments > tailSize)
            continue;

        int bodySize = 0;

        for (int i = 0; i < numSegments; ++i)
            bodySize += page[headerSize + i];

        if (start + headerSize + numSegments + bodySize == tailSize)
            return (page[5] & endOfStreamFlag) != 0;
    }

    return false;
}
