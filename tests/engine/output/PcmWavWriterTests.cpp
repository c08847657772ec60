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
        juce::MemoryOutputStream stream (block, false);
        PcmWavWriter writer (stream, 44100, channels, bits, expectedFrames, tags);
        EXPECT_TRUE (writer.writeHeader());

        std::vector<int32_t> ramp ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            ramp[(size_t) i] = i % 100 - 50;

        const int32_t* data[] = { ramp.data(), ramp.data() };
        EXPECT_TRUE (writer.write (data, frames));
        EXPECT_TRUE (writer.finish());
        EXPECT_EQ ((juce::int64) stream.getDataSize(), writer.getTotalFileSize());

        // What a file system's size limit is checked against beforehand.
        EXPECT_EQ (writer.getFileSizeFor (frames), writer.getTotalFileSize());
    }

    return block;
}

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
        const auto block = writeFile (c.bits, c.channels, c.frames, 50);

        const auto dataSize = c.frames * c.channels * c.bits / 8;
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
    EXPECT_EQ (fourcc (block, 12), "JUNK");

    const std::string text (static_cast<const char*> (block.getData()), block.getSize());
    ASSERT_NE (text.find ("LIST"), std::string::npos);
    EXPECT_EQ (text.find ("INFO"), text.find ("LIST") + 8);
    EXPECT_EQ (juce::String::fromUTF8 (text.c_str() + text.find ("INAM") + 8), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    EXPECT_EQ (juce::String (text.c_str() + text.find ("ITRK") + 8), "12");

    const auto file = juce::File::createTempFile (".wav");
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    const auto contents = TestSignals::read (file);
    file.deleteFile();
    EXPECT_EQ (contents.length, 500);
    EXPECT_EQ (contents.samples[0][7], 7 - 50);
}

TEST (PcmWavWriter, SizeForAnAbsurdLengthDoesNotWrapAround)
{
    juce::MemoryOutputStream stream;
    const PcmWavWriter writer (stream, 768000, 2, 24, -1);
    constexpr auto largest = std::numeric_limits<juce::int64>::max();

    EXPECT_EQ (writer.getFileSizeFor (largest / 6), largest);
    EXPECT_EQ (writer.getFileSizeFor (9000000000000000000LL), largest);
    EXPECT_EQ (writer.getFileSizeFor ((juce::int64) 1 << 40), 80 + ((juce::int64) 6 << 40));
}
