/*
 * Writes WAV files through PcmWavWriter and checks the bytes of the header, the sizes it reports
 * and, for the small files, what a reader makes of them. The order is writeHeader, write, finish;
 * sizes are settled in finish, as the length given at the start may be wrong or unknown. Small
 * files go to memory. One beyond 4 GiB goes to a stream that keeps just its beginning, to see the
 * RIFF header become RF64.
 */
#include "PcmWavWriter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
/** Writes `frames` frames of a ramp through a writer and finishes it. */
juce::MemoryBlock writeFile (int bits, int channels, int frames, juce::int64 expectedFrames, const juce::StringPairArray& tags = {})
{
    juce::MemoryBlock block;

    {
        // The stream may make the block larger than its contents and trims it when destroyed, so
        // this scope must close before the block is returned.
        juce::MemoryOutputStream stream (block, false);
        PcmWavWriter writer (stream, 44100, channels, bits, expectedFrames, tags);
        EXPECT_TRUE (writer.writeHeader());

        // The ramp runs from -50 to 49 and starts again, which fits even 8-bit samples.
        std::vector<int32_t> ramp ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            ramp[(size_t) i] = i % 100 - 50;

        // Both channels share one ramp; a mono writer needs just the first pointer. This helper
        // therefore serves at most two channels.
        const int32_t* data[] = { ramp.data(), ramp.data() };
        EXPECT_TRUE (writer.write (data, frames));
        EXPECT_TRUE (writer.finish());
        EXPECT_EQ ((juce::int64) stream.getDataSize(), writer.getTotalFileSize());

        // What a file system's size limit is checked against beforehand.
        EXPECT_EQ (writer.getFileSizeFor (frames), writer.getTotalFileSize());
    }

    return block;
}

// Reads four bytes at the offset, which must lie at least four bytes before the end of the block.
juce::String fourcc (const juce::MemoryBlock& block, size_t offset)
{
    return juce::String (static_cast<const char*> (block.getData()) + offset, 4);
}
} // namespace

TEST (PcmWavWriter, HeaderIsCompletedWithTheLengthFoundAtTheEnd)
{
    struct Case
    {
        int bits, channels, frames;
    };

    // 8-bit mono with an odd number of frames needs the pad byte.
    for (const auto& c : { Case { 8, 1, 1001 }, Case { 16, 2, 1000 }, Case { 24, 1, 777 }, Case { 16, 1, 0 } })
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits, " + juce::String (c.channels) + " channels, " + juce::String (c.frames));
        // The expected length of 50 is wrong for every case, so a header left as first written
        // would fail below.
        const auto block = writeFile (c.bits, c.channels, c.frames, 50);

        const auto dataSize = c.frames * c.channels * c.bits / 8;
        // The pad byte counts in the file and RIFF sizes but not in the data size. 1001 frames of
        // 8-bit mono give 1001 data bytes, a file of 44 + 1001 + 1 = 1046 and a RIFF size of 1038.
        EXPECT_EQ (block.getSize(), (size_t) (44 + dataSize + (dataSize & 1)));
        EXPECT_EQ (fourcc (block, 0), "RIFF");
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4), block.getSize() - 8);
        EXPECT_EQ (fourcc (block, 36), "data");
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 40), dataSize);

        const auto file = juce::File::createTempFile (".wav");
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        const auto contents = TestSignals::read (file);
        file.deleteFile();
        EXPECT_EQ (contents.length, c.frames);
        EXPECT_EQ (contents.numChannels, c.channels);
        EXPECT_EQ (contents.bitsPerSample, c.bits);
    }
}

TEST (PcmWavWriter, TagsAndRoomForRf64KeepTheFileReadable)
{
    juce::StringPairArray tags;
    tags.set ("title", juce::CharPointer_UTF8 ("Caf\xc3\xa9"));
    tags.set ("track", "12");

    // An expected length near the RIFF limit keeps room for an RF64 header.
    const auto block = writeFile (24, 2, 500, (juce::int64) 1 << 30, tags);
    EXPECT_EQ (fourcc (block, 0), "RIFF");
    // The placeholder comes straight after "WAVE", the very place where the RF64 test below finds
    // its ds64 chunk. A long file can thus change format without its data being moved.
    EXPECT_EQ (fourcc (block, 12), "JUNK");

    // Built with an explicit length, as the file holds zero bytes that would otherwise end the
    // string early.
    const std::string text (static_cast<const char*> (block.getData()), block.getSize());
    ASSERT_NE (text.find ("LIST"), std::string::npos);
    EXPECT_EQ (text.find ("INFO"), text.find ("LIST") + 8);
    // Skipping 8 bytes passes the chunk's id and size; the text is then read up to its terminating
    // zero.
    EXPECT_EQ (juce::String::fromUTF8 (text.c_str() + text.find ("INAM") + 8), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    EXPECT_EQ (juce::String (text.c_str() + text.find ("ITRK") + 8), "12");

    const auto file = juce::File::createTempFile (".wav");
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    const auto contents = TestSignals::read (file);
    file.deleteFile();
    EXPECT_EQ (contents.length, 500);
    // Frame 7 of the ramp: the chunks before the data must not shift the samples.
    EXPECT_EQ (contents.samples[0][7], 7 - 50);
}

TEST (PcmWavWriter, SizeForAnAbsurdLengthDoesNotWrapAround)
{
    juce::MemoryOutputStream stream;
    // No header is written: the size follows from the format and the tags alone.
    const PcmWavWriter writer (stream, 768000, 2, 24, -1);
    constexpr auto largest = std::numeric_limits<juce::int64>::max();

    // At 6 bytes a frame this many frames fill the 64-bit range to within one byte, so it is
    // adding the header that would overflow. In the next check the multiplication itself would.
    EXPECT_EQ (writer.getFileSizeFor (largest / 6), largest);
    EXPECT_EQ (writer.getFileSizeFor (9000000000000000000LL), largest);
    // An ordinary size stays exact: 80 is the plain 44-byte header plus 36 for the ds64 chunk, 8
    // of header and 28 of body.
    EXPECT_EQ (writer.getFileSizeFor ((juce::int64) 1 << 40), 80 + ((juce::int64) 6 << 40));
}

namespace
{
/** Keeps the first bytes written and counts the rest: a file of any
    length whose header can be looked at. */
class HeaderOnlyStream : public juce::OutputStream
{
public:
    static constexpr juce::int64 kept = 1 << 16;

    void flush() override {}
    juce::int64 getPosition() override { return position; }

    // Going back must work, since finish() rewrites the header at the start.
    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const uint8_t*> (data);

        // Bytes are stored by their place in the file, so a later write over the header replaces
        // what was kept. Past the limit the loop copies nothing and the position alone moves on.
        for (size_t i = 0; i < numBytes && position + (juce::int64) i < kept; ++i)
            header[(size_t) position + i] = bytes[i];

        position += (juce::int64) numBytes;
        return true;
    }

    std::vector<uint8_t> header = std::vector<uint8_t> ((size_t) kept);
    juce::int64 position = 0;
};
} // namespace

TEST (PcmWavWriter, AnRf64OutputKeepsItsTagChunksBeforeTheData)
{
    juce::StringPairArray tags;
    tags.set ("title", "Long take");
    tags.set ("composer", "Holst");
    const uint8_t png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0 }; // odd: the chunk gets a pad byte

    HeaderOnlyStream stream;
    PcmWavWriter writer (stream, 48000, 2, 16, -1, tags, {}, juce::MemoryBlock (png, sizeof (png)));
    ASSERT_TRUE (writer.writeHeader());

    // Past 4 GiB of data, in large writes of silence.
    constexpr int block = 1 << 20;
    const std::vector<int32_t> silence ((size_t) block);
    const int32_t* data[] = { silence.data(), silence.data() };
    // That is 2^30 + 2^20 frames, or 1025 whole blocks, so the loop below writes exactly this
    // many. At 4 bytes a frame the data comes to 4299161600 bytes, just over the 32-bit limit.
    const auto frames = (((juce::int64) 1 << 32) / 4) + block;

    for (juce::int64 written = 0; written < frames; written += block)
        ASSERT_TRUE (writer.write (data, block));

    ASSERT_TRUE (writer.finish());
    // The position equals the file size only if finish() returns to the end after completing the
    // header.
    EXPECT_EQ (stream.position, writer.getTotalFileSize());

    const auto* bytes = stream.header.data();
    const auto idAt = [bytes] (size_t at)
    { return std::string (reinterpret_cast<const char*> (bytes + at), 4); };
    const auto sizeAt = [bytes] (size_t at)
    { return (juce::int64) juce::ByteOrder::littleEndianInt (bytes + at); };

    ASSERT_EQ (idAt (0), "RF64");
    ASSERT_EQ (idAt (12), "ds64");
    // The ds64 body begins at 20 with the 64-bit RIFF size, followed at 28 by the 64-bit data
    // size.
    EXPECT_EQ ((juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 20), writer.getTotalFileSize() - 8);
    EXPECT_EQ ((juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 28), frames * 4);

    // Chunk after chunk, each padded to an even size, the data last.
    std::vector<std::string> ids;
    size_t at = 12;

    // Both bounds stop the walk if a wrong chunk size leads it astray.
    while (at + 8 < (size_t) HeaderOnlyStream::kept && ids.size() < 8)
    {
        ids.push_back (idAt (at));

        if (ids.back() == "data")
            break;

        const auto size = sizeAt (at + 4);
        // From ds64 at 12, with a body of 28 bytes, the next chunk is at 12 + 8 + 28 = 48.
        at += 8 + (size_t) (size + (size & 1));
    }

    EXPECT_EQ (ids, (std::vector<std::string> { "ds64", "fmt ", "LIST", "id3 ", "data" }));
    // All ones in the 32-bit field tells a reader to take the size from ds64.
    EXPECT_EQ (sizeAt (at + 4), 0xffffffffLL);
    // The data must reach the very end of the file: a tag chunk written after it would make the
    // total larger.
    EXPECT_EQ ((juce::int64) at + 8 + frames * 4, writer.getTotalFileSize());
}
