#include "VocBlocks.h"

namespace
{
constexpr char magic[] = "Creative Voice File\x1a";
constexpr int magicSize = 20;

// Blocks of other kinds (markers, text, the extended header) before the
// samples: a crafted file is searched this far.
constexpr int maxBlocks = 4096;
} // namespace

juce::int64 VocBlocks::findDeclaredEnd (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char header[magicSize + 2];

    if (! stream.setPosition (0) || stream.read (header, (int) sizeof (header)) != (int) sizeof (header)
        || std::memcmp (header, magic, magicSize) != 0)
        return -1;

    juce::int64 position = (juce::int64) (uint8_t) header[magicSize] | ((juce::int64) (uint8_t) header[magicSize + 1] << 8);

    for (int i = 0; i < maxBlocks && position < total; ++i)
    {
        uint8_t block[4] {};

        if (! stream.setPosition (position) || stream.read (block, 4) != 4 || block[0] == 0)
            return -1;

        position += 4 + ((juce::int64) block[1] | ((juce::int64) block[2] << 8) | ((juce::int64) block[3] << 16));

        // The first block of samples is the one judged: sox states its
        // size a few bytes short of the samples it writes, so what follows
        // it need not be a block at all.
        if (block[0] == 1 || block[0] == 9)
            return position;
    }

    return -1;
}
