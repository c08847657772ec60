// Where a Creative Voice file says its samples end, read from its blocks:
// files built here byte by byte, each with its own kind of header and
// blocks.
#include "VocBlocks.h"

#include <gtest/gtest.h>

namespace
{
/** The VOC header (its data at `dataOffset`), padding up to there, then
    `blocks` as they are. */
juce::MemoryBlock makeVoc (const std::vector<uint8_t>& blocks, int dataOffset = 26)
{
    juce::MemoryOutputStream out;
    out.write ("Creative Voice File\x1a", 20);
    out.writeShort ((short) dataOffset);
    out.writeShort (0x010a);
    out.writeShort ((short) (~0x010a + 0x1234));

    while (out.getPosition() < dataOffset)
        out.writeByte (0);

    out.write (blocks.data(), blocks.size());
    return out.getMemoryBlock();
}

/** A block's type and 24-bit size, followed by `size` bytes of body (as
    many as `bodyBytes` of them are written). */
void addBlock (std::vector<uint8_t>& blocks, uint8_t type, int size, int bodyBytes)
{
    blocks.push_back (type);
    blocks.push_back ((uint8_t) (size & 0xff));
    blocks.push_back ((uint8_t) ((size >> 8) & 0xff));
    blocks.push_back ((uint8_t) ((size >> 16) & 0xff));
    blocks.insert (blocks.end(), (size_t) bodyBytes, 0x80);
}

juce::int64 findEnd (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream stream (bytes, false);
    return VocBlocks::findDeclaredEnd (stream);
}
} // namespace

TEST (VocBlocks, TheFirstBlockOfSamplesSaysWhereTheFileEnds)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> blocks;
        int dataOffset;
        juce::int64 expectedEnd; // from the data's start; -1 for none
    };

    std::vector<uint8_t> whole, cut, pcmWithHeader, textFirst, shortOfItsSamples, terminatorOnly, headerCut;
    addBlock (whole, 1, 2 + 1000, 2 + 1000);
    whole.push_back (0);
    addBlock (cut, 1, 2 + 100000, 2 + 1000);
    addBlock (pcmWithHeader, 9, 12 + 2000, 12 + 2000);
    addBlock (textFirst, 5, 6, 6);
    addBlock (textFirst, 1, 2 + 500, 2 + 400);
    // Some writers state a size a few bytes short; what follows is not
    // judged as blocks.
    addBlock (shortOfItsSamples, 9, 12 + 992, 12 + 1000);
    shortOfItsSamples.push_back (0x07);
    terminatorOnly.push_back (0);
    headerCut = { 1, 0x10 };

    const Case cases[] = {
        { "a whole file with its terminator", whole, 26, 4 + 1002 },
        { "a block cut short", cut, 26, 4 + 100002 },
        { "16-bit samples after their own header", pcmWithHeader, 26, 4 + 2012 },
        { "a text block before the samples", textFirst, 26, 10 + 4 + 502 },
        { "a block stated short of its samples", shortOfItsSamples, 26, 4 + 1004 },
        { "a header pointing further in", whole, 40, 4 + 1002 },
        { "no samples at all", terminatorOnly, 26, -1 },
        { "a block header cut short", headerCut, 26, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = makeVoc (c.blocks, c.dataOffset);
        EXPECT_EQ (findEnd (bytes), c.expectedEnd < 0 ? -1 : c.dataOffset + c.expectedEnd);
    }
}

TEST (VocBlocks, OtherFilesSayNothing)
{
    std::vector<uint8_t> blocks;
    addBlock (blocks, 1, 12, 12);

    auto notVoc = makeVoc (blocks);
    static_cast<char*> (notVoc.getData())[0] = 'c';
    EXPECT_EQ (findEnd (notVoc), -1);

    // The header alone; its data offset beyond the file; the magic cut.
    EXPECT_EQ (findEnd (makeVoc ({})), -1);
    auto farOffset = makeVoc (blocks);
    static_cast<uint8_t*> (farOffset.getData())[21] = 0x40;
    EXPECT_EQ (findEnd (farOffset), -1);
    EXPECT_EQ (findEnd (juce::MemoryBlock ("Creative Voice", 14)), -1);
}
