#include "ParallelChunkDecoder.h"
#include "TemporaryFolder.h"
#include "TestSignals.h"
#include "VorbisBlockDecoder.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int numFrames = 300000;

/** A sweep over noise, so that every block of the stream is busy. */
juce::AudioBuffer<float> busySignal()
{
    juce::AudioBuffer<float> buffer (2, numFrames);
    juce::Random random (7);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto t = i / rate;
        const auto phase = juce::MathConstants<double>::twoPi * (50.0 * t + 1500.0 * t * t);
        buffer.setSample (0, i, (float) (0.5 * std::sin (phase)) + 0.05f * (random.nextFloat() - 0.5f));
        buffer.setSample (1, i, (float) (0.4 * std::cos (1.3 * phase)) + 0.05f * (random.nextFloat() - 0.5f));
    }

    return buffer;
}

std::unique_ptr<VorbisBlockDecoder> openVorbis (const juce::File& file, int numChannels)
{
    auto decoder = std::make_unique<VorbisBlockDecoder> (file.createInputStream(), numChannels);
    return decoder->open() ? std::move (decoder) : nullptr;
}

/** What a conversion sees: the samples, and whether the data was damaged
        (an error, or fewer frames than the stream promised). */
struct Decoded
{
    bool damaged = false;
    std::vector<std::vector<float>> samples;
};

Decoded readAll (BlockDecoder& decoder, int numChannels)
{
    // An odd block size, so that reads straddle the chunk seams.
    constexpr int blockFrames = 4093;
    const auto length = decoder.getLengthInFrames();
    Decoded decoded;
    decoded.samples.assign ((size_t) numChannels, std::vector<float> ((size_t) length + blockFrames));
    juce::int64 done = 0;

    while (done < length)
    {
        float* dest[2] = { decoded.samples[0].data() + done, decoded.samples[(size_t) numChannels - 1].data() + done };
        const auto numRead = decoder.read (dest, (int) juce::jmin ((juce::int64) blockFrames, length - done));

        if (numRead <= 0)
        {
            decoded.damaged = true;
            return decoded;
        }

        done += numRead;
    }

    for (auto& channel : decoded.samples)
        channel.resize ((size_t) length);

    return decoded;
}

Decoded decodeInOneGo (const juce::File& file, int numChannels)
{
    auto decoder = openVorbis (file, numChannels);
    return decoder != nullptr ? readAll (*decoder, numChannels) : Decoded { true, {} };
}

Decoded decodeInChunks (const juce::File& file, int numChannels, int numThreads, int chunkFrames, int leadInFrames)
{
    std::vector<std::unique_ptr<BlockDecoder>> decoders;

    for (int i = 0; i < numThreads; ++i)
    {
        auto decoder = openVorbis (file, numChannels);

        if (decoder == nullptr || ! decoder->canSeek())
            return { true, {} };

        decoders.push_back (std::move (decoder));
    }

    ParallelChunkDecoder parallel (std::move (decoders), numChannels, chunkFrames, leadInFrames);
    return readAll (parallel, numChannels);
}

/** Chunks on two threads where the stream allows it, one decoder otherwise,
        as the converter decides. */
Decoded decodeAsTheConverterWould (const juce::File& file, int chunkFrames)
{
    auto decoder = openVorbis (file, 2);

    if (decoder == nullptr)
        return { true, {} };

    return decoder->canSeek() ? decodeInChunks (file, 2, 2, chunkFrames, 2048) : readAll (*decoder, 2);
}

/** Byte offsets of the Ogg pages in a file, and its size at the end. */
std::vector<size_t> findPages (const juce::MemoryBlock& bytes)
{
    std::vector<size_t> pages;
    const auto* data = static_cast<const char*> (bytes.getData());

    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "OggS", 4) == 0)
            pages.push_back (i);

    pages.push_back (bytes.getSize());
    return pages;
}

uint32_t oggChecksum (const uint8_t* data, size_t size)
{
    uint32_t crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (uint32_t) data[i] << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    return crc;
}

/** Adds `delta` to the granule position of the pages from `first` on that
        have one, with their checksums made good again. */
void shiftGranules (juce::MemoryBlock& bytes, const std::vector<size_t>& pages, size_t first, juce::int64 delta)
{
    auto* data = static_cast<uint8_t*> (bytes.getData());

    for (auto page = first; page + 1 < pages.size(); ++page)
    {
        auto* header = data + pages[page];
        const auto granule = (juce::int64) juce::ByteOrder::littleEndianInt64 (header + 6);

        if (granule == -1)
            continue;

        const auto shifted = (uint64_t) (granule + delta);

        for (int i = 0; i < 8; ++i)
            header[6 + i] = (uint8_t) (shifted >> (8 * i));

        std::memset (header + 22, 0, 4);
        const auto crc = oggChecksum (header, pages[page + 1] - pages[page]);

        for (int i = 0; i < 4; ++i)
            header[22 + i] = (uint8_t) (crc >> (8 * i));
    }
}

class ParallelChunkDecoderTest : public testing::Test
{
protected:
    ParallelChunkDecoderTest()
    {
        juce::OggVorbisAudioFormat ogg;
        EXPECT_TRUE (TestSignals::write (ogg, input, busySignal(), rate, 16, 4));
    }

    TemporaryFolder folder;
    const juce::File input = folder.getChildFile ("in.ogg");
};
} // namespace

//==============================================================================
TEST_F (ParallelChunkDecoderTest, GivesExactlyTheSamplesOfOneDecoder)
{
    struct Case
    {
        int numChannels, numThreads, chunkFrames, leadInFrames;
    };

    const Case cases[] = {
        { 2, 2, 65536, 4096 },
        { 1, 2, 65536, 4096 },
        { 2, 2, 10007, 4096 }, // seams everywhere, not on block boundaries
        { 2, 3, 4096, 4096 },
        { 2, 2, 8000, 0 },
        { 2, 2, numFrames - 1, 4096 }, // a last chunk of one frame
        { 2, 4, numFrames * 2, 4096 }, // one chunk, idle threads
    };

    for (int numChannels : { 1, 2 })
    {
        const auto reference = decodeInOneGo (input, numChannels);
        ASSERT_FALSE (reference.damaged);
        ASSERT_EQ (reference.samples[0].size(), (size_t) numFrames);

        for (const auto& c : cases)
        {
            if (c.numChannels != numChannels)
                continue;

            SCOPED_TRACE (testing::Message() << c.numThreads << " threads, chunks of " << c.chunkFrames << ", lead-in " << c.leadInFrames);
            const auto chunked = decodeInChunks (input, numChannels, c.numThreads, c.chunkFrames, c.leadInFrames);
            ASSERT_FALSE (chunked.damaged);

            // Every sample bit for bit: == on floats, on purpose.
            for (int ch = 0; ch < numChannels; ++ch)
                EXPECT_TRUE (chunked.samples[(size_t) ch] == reference.samples[(size_t) ch]) << "channel " << ch;
        }
    }
}

TEST_F (ParallelChunkDecoderTest, ReportsDamageWhereverOneDecoderWould)
{
    const auto original = TestSignals::loadBytes (input);
    const auto pages = findPages (original);
    ASSERT_GT (pages.size(), 20u);

    struct Variant
    {
        juce::String name;
        juce::MemoryBlock bytes;
        bool isHole;
    };

    std::vector<Variant> variants;
    const auto* data = static_cast<const char*> (original.getData());

    // Each page missing (a hole), each page corrupt (a failed checksum), and
    // the file cut short at each page and in the middle of it. (A cut-off
    // stream loses its end-of-stream page, which the converter checks before
    // it decodes anything.)
    for (size_t page = 0; page + 1 < pages.size(); ++page)
    {
        const auto start = pages[page], end = pages[page + 1];
        const auto name = juce::String ((int) page);

        juce::MemoryBlock missing (data, start);
        missing.append (data + end, original.getSize() - end);
        variants.push_back ({ "without page " + name, missing, true });

        auto corrupt = original;
        corrupt[(start + end) / 2] = (char) (corrupt[(start + end) / 2] ^ 0x21);
        variants.push_back ({ "page " + name + " corrupt", corrupt, true });

        variants.push_back ({ "cut at page " + name, juce::MemoryBlock (data, start), false });
        variants.push_back ({ "cut inside page " + name, juce::MemoryBlock (data, (start + end) / 2), false });
    }

    // Whole streams with unusual granule positions: one that starts later
    // than sample 0, and one whose first samples are to be dropped.
    auto lateStart = original;
    shiftGranules (lateStart, pages, 2, 100000);
    variants.push_back ({ "starting late", lateStart, false });

    auto trimmedStart = original;
    shiftGranules (trimmedStart, pages, 2, -700);
    variants.push_back ({ "trimmed at the start", trimmedStart, false });

    int numHoles = 0, numHolesFound = 0;

    for (const auto& variant : variants)
    {
        const auto file = folder.getChildFile ("damaged.ogg");
        ASSERT_TRUE (TestSignals::saveBytes (file, variant.bytes.getData(), variant.bytes.getSize()));

        const auto reference = decodeInOneGo (file, 2);

        // Small chunks, so that the damage falls near a seam in some cases.
        const auto chunked = decodeAsTheConverterWould (file, 9000);
        EXPECT_EQ (chunked.damaged, reference.damaged) << variant.name;

        if (! reference.damaged && ! chunked.damaged)
            EXPECT_TRUE (chunked.samples == reference.samples) << variant.name;

        numHoles += variant.isHole ? 1 : 0;
        numHolesFound += variant.isHole && reference.damaged ? 1 : 0;
    }

    // The fixture works: most holes are found at all.
    EXPECT_GT (numHolesFound, numHoles * 3 / 4);
}

TEST_F (ParallelChunkDecoderTest, StopsWithoutReadingToTheEnd)
{
    // Destroying it after one block must end the threads (the test would hang
    // otherwise), while they are decoding or waiting for a free slot.
    for (int blocksToRead : { 0, 1, 20 })
    {
        std::vector<std::unique_ptr<BlockDecoder>> decoders;
        decoders.push_back (openVorbis (input, 2));
        decoders.push_back (openVorbis (input, 2));
        ParallelChunkDecoder parallel (std::move (decoders), 2, 4096, 1024);
        juce::AudioBuffer<float> block (2, 1000);

        for (int i = 0; i < blocksToRead; ++i)
            ASSERT_EQ (parallel.read (block.getArrayOfWritePointers(), 1000), 1000);
    }
}
