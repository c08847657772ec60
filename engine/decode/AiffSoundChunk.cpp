/*
 * Walks the chunks of an AIFF or AIFF-C stream to the first SSND header, from which both public
 * methods work out their result. Each call searches again from byte 0 and leaves the stream's
 * position moved.
 */
#include "AiffSoundChunk.h"

namespace
{
constexpr int maxChunks = 4096;

/** Where the SSND chunk's header is and the size it states; -1 without
    one. */
std::pair<juce::int64, juce::int64> findSoundChunk (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char form[4], type[4];

    if (! stream.setPosition (0) || stream.read (form, 4) != 4 || std::memcmp (form, "FORM", 4) != 0)
        return { -1, -1 };

    stream.readIntBigEndian(); // the form's size

    if (stream.read (type, 4) != 4 || (std::memcmp (type, "AIFF", 4) != 0 && std::memcmp (type, "AIFC", 4) != 0))
        return { -1, -1 };

    juce::int64 position = 12;

    for (int i = 0; i < maxChunks && position + 8 <= total; ++i)
    {
        char id[4];

        if (! stream.setPosition (position) || stream.read (id, 4) != 4)
            return { -1, -1 };

        // Read as unsigned, so a size of 2 GB or more does not turn negative and send the walk
        // backwards.
        const auto size = (juce::int64) (uint32_t) stream.readIntBigEndian();

        if (std::memcmp (id, "SSND", 4) == 0)
            return { position, size };

        // An odd-sized chunk has a pad byte its size leaves out: size 5 at 12 puts the next header
        // at 26.
        position += 8 + size + (size & 1);
    }

    return { -1, -1 };
}
} // namespace

juce::int64 AiffSoundChunk::findDeclaredEnd (juce::InputStream& stream)
{
    const auto [position, size] = findSoundChunk (stream);
    // Not clipped to the file's length, so a cut-short file gives an end beyond it.
    return position >= 0 ? position + 8 + size : -1;
}

juce::int64 AiffSoundChunk::findSoundBytes (juce::InputStream& stream)
{
    const auto [position, size] = findSoundChunk (stream);

    if (position < 0 || size < 8 || ! stream.setPosition (position + 8))
        return -1;

    const auto offset = (juce::int64) (uint32_t) stream.readIntBigEndian();
    // With position 100, size 1008 and offset 0, sound runs from 116 to 1108: 992 bytes.
    const auto start = position + 16 + offset;
    const auto end = juce::jmin (position + 8 + size, stream.getTotalLength());
    return juce::jmax ((juce::int64) 0, end - start);
}
