#include "CarriedChunks.h"

#include <gtest/gtest.h>

// Counts and sizes inside the chunks are claims: a crafted chunk must give
// a well-formed one made of what is there, never a read past its end.
namespace
{
juce::MemoryBlock words (std::initializer_list<uint32_t> values)
{
    juce::MemoryOutputStream out;
    for (const auto v : values)
        out.writeInt ((int) v);
    return out.getMemoryBlock();
}

uint32_t get32 (const juce::MemoryBlock& b, size_t at)
{
    const auto* p = static_cast<const uint8_t*> (b.getData()) + at;
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

/** The one chunk made from one given: its id, and its body without the
    header; checks the header's size and the padding. */
std::pair<std::string, juce::MemoryBlock> makeOne (const char* id, const juce::MemoryBlock& body, juce::int64 outputFrames = -1)
{
    const auto made = CarriedChunks::make ({ { id, body } }, { 96000, 48000, 16, 2, outputFrames }).bytes;

    if (made.isEmpty())
        return {};

    const auto size = get32 (made, 4);
    EXPECT_EQ (made.getSize(), 8 + size + (size & 1));
    return { std::string (static_cast<const char*> (made.getData()), 4), juce::MemoryBlock (static_cast<const char*> (made.getData()) + 8, size) };
}
} // namespace

TEST (CarriedChunks, ClaimedCountsGiveWhatIsThere)
{
    // A cue chunk claiming 1000 points holds 2.
    auto cue = words ({ 1000, 1, 96000, 0, 0, 0, 96000, 2, 1, 0, 0, 0, 1 });
    cue.append ("\x01\x02", 2); // a partial third
    const auto [cueId, cueBody] = makeOne ("cue ", cue);
    EXPECT_EQ (cueId, "cue ");
    ASSERT_EQ (cueBody.getSize(), 4u + 2 * 24);
    EXPECT_EQ (get32 (cueBody, 0), 2u);
    EXPECT_EQ (get32 (cueBody, 8), 48000u);
    EXPECT_EQ (get32 (cueBody, 28 + 4), 0u) << "1 frame at 96 kHz is none at 48 kHz";

    // A smpl chunk claiming 5 loops and a megabyte of sampler data holds
    // one loop and 3 bytes.
    auto smpl = words ({ 0, 0, 10417, 60, 0, 0, 0, 5, 1 << 20, 0, 0, 100, 201, 0, 0 });
    smpl.append ("abc", 3);
    const auto [smplId, smplBody] = makeOne ("smpl", smpl);
    ASSERT_EQ (smplBody.getSize(), 36u + 24 + 3);
    EXPECT_EQ (get32 (smplBody, 28), 1u);
    EXPECT_EQ (get32 (smplBody, 32), 3u);
    EXPECT_EQ (get32 (smplBody, 36 + 8), 50u);
    EXPECT_EQ (get32 (smplBody, 36 + 12), 100u);

    // An adtl item claiming more than the list holds ends with it.
    auto adtl = juce::MemoryBlock ("adtl", 4);
    adtl.append (words ({ 0x6c62616c /* labl */, 4000, 7 }).getData(), 12);
    const auto [listId, listBody] = makeOne ("LIST", adtl);
    EXPECT_EQ (listId, "LIST");
    ASSERT_EQ (listBody.getSize(), 4u + 8 + 4);
    EXPECT_EQ (get32 (listBody, 8), 4u);

    // Too short to be what it says: left out.
    EXPECT_TRUE (makeOne ("bext", juce::MemoryBlock (601, true)).first.empty());
    EXPECT_TRUE (makeOne ("smpl", juce::MemoryBlock (35, true)).first.empty());
    EXPECT_TRUE (makeOne ("cue ", juce::MemoryBlock (3, true)).first.empty());
}

TEST (CarriedChunks, PositionsFollowTheRateAsTheLengthDoes)
{
    struct Case
    {
        juce::int64 position, inputRate, outputRate, expected;
    };

    const Case cases[] = {
        { 12345, 96000, 44100, 5670 }, // 5670.98: rounded down, as the frame count is
        { 88200, 44100, 48000, 96000 }, // whole: not one short
        { 1, 48000, 44100, 0 },
        { 8294400007LL, 96000, 48000, 4147200003LL }, // beyond 32 bits
        { 0x7fffffffffffffffLL, 44100, 768000, 9000000000000000000LL }, // held at the largest
        { -5, 48000, 44100, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CarriedChunks::rescale (c.position, c.inputRate, c.outputRate), c.expected) << c.position;

    // A 32-bit cue position growing past 32 bits is held at the largest.
    const auto [id, body] = makeOne ("cue ", words ({ 1, 1, 0xf0000000u, 0, 0, 0, 0 }));
    const auto up = CarriedChunks::make ({ { "cue ", words ({ 1, 1, 0xf0000000u, 0, 0, 0, 0 }) } }, { 44100, 96000, 16, 2, -1 }).bytes;
    EXPECT_EQ (get32 (up, 8 + 8), 0xffffffffu);
    EXPECT_EQ (get32 (body, 8), 0x78000000u);
}
