/*
 * Builds small WAV files in memory and checks what CarriedChunkReader::read takes out of them.
 * makeWav sets the chunks a test passes in between a fixed fmt chunk and a fixed data chunk, and
 * the local read wraps the bytes in a stream. One test checks which chunks are kept and the format
 * facts read beside them. The other reads a file cut at each possible length, hands the result to
 * CarriedChunks::make and walks the bytes that come back.
 */
#include "CarriedChunkReader.h"
#include "CarriedChunks.h"

#include <gtest/gtest.h>

namespace
{
void chunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    // The size counts the body without its pad byte: a 5-byte body is written as size 5 but takes
    // 6 bytes.
    out.writeInt ((int) body.getSize());
    out << body;
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
}

juce::MemoryBlock filled (size_t size, char c)
{
    juce::MemoryBlock block (size);
    block.fillWith ((uint8_t) c);
    return block;
}

/** A RIFF WAVE file of these chunks after its fmt, then a little data. */
juce::MemoryBlock makeWav (const std::vector<std::pair<const char*, juce::MemoryBlock>>& chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    juce::MemoryOutputStream fmt;
    // PCM, one channel, 8000 frames a second of 2 bytes each, hence 16000 bytes a second at 16
    // bits.
    fmt.writeShort (1);
    fmt.writeShort (1);
    fmt.writeInt (8000);
    fmt.writeInt (16000);
    fmt.writeShort (2);
    fmt.writeShort (16);
    chunk (body, "fmt ", fmt.getMemoryBlock());

    for (const auto& [id, data] : chunks)
        chunk (body, id, data);

    // At 2 bytes a frame, 200 bytes are the 100 frames the first test expects.
    chunk (body, "data", juce::MemoryBlock (200, true));
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    // Counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and this size.
    file.writeInt ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

CarriedChunkReader::Found read (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream stream (bytes, false);
    return CarriedChunkReader::read (stream);
}
} // namespace

TEST (CarriedChunkReader, KeepsTheFirstOfEachKindAndSkipsWhatIsTooLarge)
{
    auto adtl = juce::MemoryBlock ("adtl", 4);
    // The label claims 5 bytes, a 4-byte id and "A"; the last zero pads it, so 8 + 5 + 1 = 14.
    adtl.append ("labl\x05\0\0\0\x01\0\0\0A\0", 14);
    auto info = juce::MemoryBlock ("INFO", 4);
    info.append ("INAM\x02\0\0\0X\0", 10);

    const auto file = makeWav ({ { "LIST", info }, // the tags' list: not carried
                                 { "bext", filled (700, 'b') },
                                 { "iXML", filled (CarriedChunkReader::maxChunkBytes + 1, 'x') }, // over the cap
                                 { "LIST", adtl },
                                 { "bext", filled (650, 'c') }, // a second: the first counts
                                 { "smpl", filled (36, 's') } });
    const auto found = read (file);

    EXPECT_EQ (found.sampleRate, 8000);
    EXPECT_EQ (found.pcmFrames, 100);
    EXPECT_EQ (found.tooLarge, 1);
    // In file order, with the first LIST, the large iXML and the second bext left out.
    ASSERT_EQ (found.chunks.size(), 3u);
    EXPECT_EQ (found.chunks[0].first, "bext");
    EXPECT_EQ (found.chunks[0].second, filled (700, 'b'));
    EXPECT_EQ (found.chunks[1].first, "LIST");
    EXPECT_EQ (found.chunks[1].second, adtl);
    EXPECT_EQ (found.chunks[2].first, "smpl");

    // Not a WAV: nothing.
    EXPECT_TRUE (read (juce::MemoryBlock ("fLaC\0\0\0\x22", 8)).chunks.empty());
}

// Cut anywhere, a file gives what it still holds whole or in part, and
// whatever is made of it is well formed: run under the address sanitizer
// this is where a read past a claimed size shows.
TEST (CarriedChunkReader, AFileCutAnywhereIsReadSafely)
{
    juce::MemoryOutputStream cue;
    cue.writeInt (2);
    for (int i = 0; i < 2; ++i)
    {
        cue.writeInt (i + 1);
        cue.writeInt (4000 * i);
        cue.write ("data", 4);
        cue.writeInt (0);
        cue.writeInt (0);
        cue.writeInt (4000 * i);
    }
    auto adtl = juce::MemoryBlock ("adtl", 4);
    adtl.append ("ltxt\x14\0\0\0\x02\0\0\0\x10\0\0\0rgn \0\0\0\0\0\0\0\0", 28);
    juce::MemoryOutputStream smpl;
    // Nine values make the 36-byte header, whose eighth announces one loop; the other six are that
    // loop, from 10 to 90.
    for (const auto v : { 0, 0, 125000, 60, 0, 0, 0, 1, 0, 0, 0, 10, 90, 0, 0 })
        smpl.writeInt (v);

    const auto file = makeWav ({ { "bext", filled (610, 0) }, { "cue ", cue.getMemoryBlock() }, { "LIST", adtl }, { "smpl", smpl.getMemoryBlock() } });

    // The upper bound is included, so the uncut file is walked too.
    for (size_t length = 0; length <= file.getSize(); ++length)
    {
        // The copy is exactly as long as the cut, so a read beyond it leaves the allocation.
        const auto found = read (juce::MemoryBlock (file.getData(), length));
        EXPECT_LE (found.chunks.size(), 4u);
        const auto made = CarriedChunks::make (found.chunks, { 8000, 44100, 16, 1, 1000 });

        // Made of whole chunks, each padded.
        for (size_t at = 0; at < made.bytes.getSize();)
        {
            // The 8-byte header has to fit before the size at its offset 4 is read.
            ASSERT_LE (at + 8, made.bytes.getSize());
            const auto size = (size_t) (uint32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (made.bytes.getData()) + at + 4);
            at += 8 + size + (size & 1);
            ASSERT_LE (at, made.bytes.getSize()) << length;
        }
    }

    EXPECT_EQ (read (file).chunks.size(), 4u);
}
