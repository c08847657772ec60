/*
 * Walks the chunk headers from byte 12, seeking past each body, until SSND gives the end it
 * claims, which may lie beyond the real end of the file.
 */
#include "AiffSoundChunk.h"

namespace
{
constexpr int maxChunks = 4096;
} // namespace

juce::int64 AiffSoundChunk::findDeclaredEnd (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char form[4], type[4];

    if (! stream.setPosition (0) || stream.read (form, 4) != 4 || std::memcmp (form, "FORM", 4) != 0)
        return -1;

    stream.readIntBigEndian(); // the form's size

    if (stream.read (type, 4) != 4 || (std::memcmp (type, "AIFF", 4) != 0 && std::memcmp (type, "AIFC", 4) != 0))
        return -1;

    juce::int64 position = 12;

    for (int i = 0; i < maxChunks && position + 8 <= total; ++i)
    {
        char id[4];

        if (! stream.setPosition (position) || stream.read (id, 4) != 4)
            return -1;

        // Through uint32_t, so that a size of 2 GB or more stays positive and the walk only moves
        // forward.
        const auto size = (juce::int64) (uint32_t) stream.readIntBigEndian();

        if (std::memcmp (id, "SSND", 4) == 0)
            return position + 8 + size;

        // An odd-sized body is followed by a pad byte: size 5 at 12 puts the next header at 26.
        position += 8 + size + (size & 1);
    }

    return -1;
}
