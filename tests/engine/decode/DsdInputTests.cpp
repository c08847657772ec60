// DSD files (DSF and DSDIFF) from DsdFiles, since no writer of either
// comes with the system: a 1 kHz tone at DSD's reference level (50%
// modulation), made 1-bit by a second-order sigma-delta modulator.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "DsdDataChunk.h"
#include "DsdFiles.h"
#include "EncodedInputs.h"
#include "InputTags.h"
#include "MetadataChunks.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <map>

using namespace EncodedInputs;

namespace
{
constexpr double toneFrequency = 1000.0;
constexpr double modulation = 0.5; // DSD's 0 dB: half the 1-bit range

// Bytes of each channel at DSD64, a little over a second and on no block
// boundary: the last 4096-byte block of a DSF file is padded.
constexpr int bytesPerChannelAt64 = 353803;
constexpr int dsd64 = 2822400;

/** An ID3v2.4 tag of `size` bytes (after its header) holding a title,
    the rest padding. */
juce::MemoryBlock makeId3Title (const char* title, int size)
{
    const auto syncsafe = [] (juce::MemoryOutputStream& out, int value)
    {
        for (int shift = 21; shift >= 0; shift -= 7)
            out.writeByte ((char) ((value >> shift) & 0x7f));
    };

    const auto frameBytes = 1 + (int) std::strlen (title);
    juce::MemoryOutputStream tag;
    tag.write ("ID3", 3);
    tag.writeByte (4);
    tag.writeShort (0);
    syncsafe (tag, size);
    tag.write ("TIT2", 4);
    syncsafe (tag, frameBytes);
    tag.writeShort (0);
    tag.writeByte (3); // UTF-8
    tag.write (title, (size_t) frameBytes - 1);
    tag.writeRepeatedByte (0, (size_t) (size - 10 - frameBytes));
    return tag.getMemoryBlock();
}

/** A DSF file with `tag` after its data, where its header says. */
juce::MemoryBlock withTagAtTheEnd (const juce::MemoryBlock& dsf, const juce::MemoryBlock& tag)
{
    juce::MemoryBlock bytes (dsf);
    const auto at = (juce::int64) bytes.getSize();
    bytes.append (tag.getData(), tag.getSize());
    const auto total = (juce::int64) bytes.getSize();

    for (int i = 0; i < 8; ++i)
    {
        bytes[(size_t) (12 + i)] = (char) ((total >> (8 * i)) & 0xff);
        bytes[(size_t) (20 + i)] = (char) ((at >> (8 * i)) & 0xff);
    }

    return bytes;
}

/** DSDIFF's edited master information: a DITI chunk with the title. */
juce::MemoryBlock makeDsdiffTitle (const char* title)
{
    juce::MemoryOutputStream text, information, chunk;
    text.writeIntBigEndian ((int) std::strlen (title));
    text.write (title, std::strlen (title));
    DsdFiles::writeChunk (information, "DITI", text.getMemoryBlock());
    DsdFiles::writeChunk (chunk, "DIIN", information.getMemoryBlock());
    return chunk.getMemoryBlock();
}

/** A COMT chunk of one comment of `size` bytes. */
juce::MemoryBlock makeDsdiffComment (int size)
{
    juce::MemoryOutputStream comments, chunk;
    comments.writeShortBigEndian (1);
    comments.writeShortBigEndian (2027);
    comments.writeRepeatedByte (1, 4); // month, day, hour, minute
    comments.writeShortBigEndian (0); // general
    comments.writeShortBigEndian (0);
    comments.writeIntBigEndian (size);
    comments.writeRepeatedByte ('c', (size_t) size);
    DsdFiles::writeChunk (chunk, "COMT", comments.getMemoryBlock());
    return chunk.getMemoryBlock();
}

enum class Container
{
    dsf,
    dsdiff
};

struct Shape
{
    const char* name;
    Container container;
    int rate; // the DSD rate
};

class DsdInputTest : public testing::Test
{
protected:
    DsdInputTest() { registerAudioFormats (formats); }

    static juce::int64 bytesPerChannelAt (int rate) { return (juce::int64) bytesPerChannelAt64 * (rate / dsd64); }

    /** A stereo tone of `bytesPerChannelAt (rate)` bytes a channel; the
        modulator's bits are kept per rate, the slow part of a fixture. */
    const DsdFiles::Channels& toneAt (int rate)
    {
        auto& bits = tones[rate];

        if (bits.empty())
            bits = DsdFiles::modulateSine (2, bytesPerChannelAt (rate) * 8, rate, toneFrequency, modulation);

        return bits;
    }

    juce::File write (const Shape& shape)
    {
        const auto& bits = toneAt (shape.rate);
        const auto bytes = shape.container == Container::dsf ? DsdFiles::dsf (bits, shape.rate, (juce::int64) bits[0].size())
                                                             : DsdFiles::dsdiff (bits, shape.rate);
        const auto file = folder.getChildFile (shape.name);
        EXPECT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
        return file;
    }

    ConversionResult convert (const juce::File& input, int rate, int bits, int channels)
    {
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_" + juce::String (rate) + "_" + juce::String (channels) + ".wav");
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, bits, channels);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
    std::map<int, DsdFiles::Channels> tones;
};

/** The tone as heard: its frequency and level (DSD's reference level is
    -6 dB of PCM's full scale, as FFmpeg's decoder gives it), and nothing
    else in the band of the output. */
void expectTone (const TestSignals::Contents& contents, int rate)
{
    // Half a second from the middle, past the filters' start.
    const auto start = (int) contents.length / 4;
    const auto count = rate / 2;
    ASSERT_GT (contents.length, start + count);

    for (int ch = 0; ch < contents.numChannels; ++ch)
    {
        const auto* samples = contents.floats.getReadPointer (ch) + start;
        const auto amplitude = TestSignals::amplitudeAt (samples, count, toneFrequency, rate);
        EXPECT_NEAR (toDecibels (amplitude), toDecibels (modulation), 0.5) << "channel " << ch;

        // All of the signal is the tone: a wrong bit order or rate would
        // leave noise or another pitch, and little at 1 kHz.
        EXPECT_NEAR (toDecibels (rms (samples, count) / (amplitude / std::sqrt (2.0))), 0.0, 0.5) << "channel " << ch;
        EXPECT_LT (TestSignals::amplitudeAt (samples, count, toneFrequency * 1.5, rate), amplitude * 0.01) << "channel " << ch;
    }
}
} // namespace

//==============================================================================
TEST_F (DsdInputTest, EachContainerAndRateGivesTheToneAtItsLevelAndExactLength)
{
    const Shape shapes[] = {
        { "dsd64.dsf", Container::dsf, dsd64 },
        { "dsd128.dsf", Container::dsf, 2 * dsd64 },
        { "dsd256.dsf", Container::dsf, 4 * dsd64 },
        { "dsd64.dff", Container::dsdiff, dsd64 },
        { "dsd128.dff", Container::dsdiff, 2 * dsd64 },
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const auto input = write (shape);
        const auto pcmRate = shape.rate / 8;
        const auto pcmFrames = bytesPerChannelAt (shape.rate);

        const auto result = convert (input, 44100, 24, 2);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        const auto contents = TestSignals::read (result.file);
        EXPECT_EQ (contents.sampleRate, 44100);
        EXPECT_EQ (contents.numChannels, 2);
        EXPECT_EQ (contents.bitsPerSample, 24);
        // Every sample the header counts, none of a DSF block's padding.
        EXPECT_EQ (contents.length, computeOutputFrames (pcmFrames, pcmRate, 44100));
        EXPECT_EQ (contents.length, 44225);
        expectTone (contents, 44100);
    }
}

TEST_F (DsdInputTest, AtTheDecodersOwnRateNothingIsResampledAndNothingIsTakenAsAlreadyConverted)
{
    // 352.8 kHz, 24 bits, stereo is what a DSD64 file decodes to: it is
    // still converted (DSD is no PCM), frame for frame. Mono mixes the
    // channels as floats, at the same level since they are alike.
    struct Case
    {
        const char* name;
        Container container;
        int channels;
    };

    const Case cases[] = {
        { "native.dsf", Container::dsf, 2 },
        { "native.dff", Container::dsdiff, 2 },
        { "mono.dsf", Container::dsf, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = write ({ c.name, c.container, dsd64 });
        const auto result = convert (input, dsd64 / 8, 24, c.channels);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        const auto contents = TestSignals::read (result.file);
        EXPECT_EQ (contents.sampleRate, dsd64 / 8);
        EXPECT_EQ (contents.numChannels, c.channels);
        EXPECT_EQ (contents.length, bytesPerChannelAt64);

        // The decoder's filter passes the ultrasonic noise the modulator
        // shaped up there: the tone is measured, not the whole signal.
        const auto* samples = contents.floats.getReadPointer (0) + (int) contents.length / 4;
        EXPECT_NEAR (toDecibels (TestSignals::amplitudeAt (samples, dsd64 / 16, toneFrequency, dsd64 / 8)), toDecibels (modulation), 0.5);
    }
}

TEST_F (DsdInputTest, AFileShortOfWhatItsHeaderSaysIsDamaged)
{
    const auto& bits = toneAt (dsd64);
    const auto samples = (juce::int64) bits[0].size();
    const auto dsf = DsdFiles::dsf (bits, dsd64, samples);
    const auto dsdiff = DsdFiles::dsdiff (bits, dsd64);
    const size_t dsfData = 28 + 52 + 12;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        size_t keep; // bytes kept from the start
    };

    const Case cases[] = {
        // Whole blocks: FFmpeg's demuxer takes the end of the file for the
        // end of the data.
        { "cut-at-block.dsf", dsf, dsfData + 40 * 2 * 4096 },
        { "cut-in-block.dsf", dsf, dsfData + 40 * 2 * 4096 + 1000 },
        { "cut-in-last-block.dsf", dsf, dsf.getSize() - 100 },
        { "cut-at-frame.dff", dsdiff, dsdiff.getSize() - 2 * 1000 },
        { "cut-in-frame.dff", dsdiff, dsdiff.getSize() - 1001 },
        // The fmt chunk counts more samples than the data chunk holds, or
        // so few that whole blocks are left over.
        { "counts-more.dsf", DsdFiles::dsf (bits, dsd64, samples + 8 * 4096 * 3), dsf.getSize() },
        { "counts-fewer.dsf", DsdFiles::dsf (bits, dsd64, samples - 8 * 4096 * 3), dsf.getSize() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (TestSignals::saveBytes (input, c.bytes.getData(), juce::jmin (c.keep, c.bytes.getSize())));
        EXPECT_EQ (convert (input, 44100, 16, 2).outcome, ConversionOutcome::damagedInput);
    }

    // Bytes after the sound data (an ID3 chunk, as DSD taggers add) are no
    // damage.
    juce::MemoryBlock tagged (dsdiff);
    tagged.append ("ID3 \0\0\0\0\0\0\0\x04TAG!", 16);
    const auto input = folder.getChildFile ("tagged.dff");
    ASSERT_TRUE (TestSignals::saveBytes (input, tagged.getData(), tagged.getSize()));
    const auto result = convert (input, 44100, 16, 2);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (TestSignals::read (result.file).length, 44225);
}

TEST_F (DsdInputTest, TheContentDecidesWhateverTheExtension)
{
    struct Case
    {
        const char* name;
        Container container;
        ConversionOutcome expected;
    };

    const Case cases[] = {
        { "dsdiff-named.dsf", Container::dsdiff, ConversionOutcome::written },
        { "dsf-named.dff", Container::dsf, ConversionOutcome::written },
        { "dsf-without-extension", Container::dsf, ConversionOutcome::written },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (convert (write ({ c.name, c.container, dsd64 }), 44100, 16, 2).outcome, c.expected);
    }
}

TEST_F (DsdInputTest, TheDataRuleJudgesOnlyDsfAndDsdiff)
{
    // The IFF demuxer reads 8SVX as well: a FORM file is not DSD's to judge.
    const auto bits = DsdFiles::modulateSine (2, 8 * 5000, dsd64, toneFrequency, modulation);
    const auto dsf = DsdFiles::dsf (bits, dsd64, 8 * 5000);
    const auto dsdiff = DsdFiles::dsdiff (bits, dsd64);

    const auto edited = [] (const juce::MemoryBlock& bytes, size_t at, const char* replacement, size_t count)
    {
        juce::MemoryBlock copy (bytes);
        copy.copyFrom (replacement, (int) at, count);
        return copy;
    };

    // The DSD chunk comes last in the form, 12 bytes of header
    // before its 10,000 bytes.
    const auto soundChunk = dsdiff.getSize() - 10000 - 12;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool whole;
    };

    const Case cases[] = {
        { "dsf", dsf, true },
        { "dsf without blocks", edited (dsf, 28 + 44, "\0\0\0\0", 4), false },
        { "dsf without channels", edited (dsf, 28 + 24, "\0\0\0\0", 4), false },
        { "dsdiff", dsdiff, true },
        { "dsdiff compressed", edited (dsdiff, soundChunk, "DST ", 4), true },
        { "dsdiff without sound", edited (dsdiff, soundChunk, "COMT", 4), false },
        { "8svx", edited (edited (dsdiff, 0, "FORM", 4), 12, "8SVX", 4), true },
        { "too short to be either", juce::MemoryBlock ("DSD ", 4), true },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream stream (c.bytes, false);
        EXPECT_EQ (DsdDataChunk::isWhole (stream), c.whole) << c.name;
    }
}

TEST_F (DsdInputTest, TagsAreKeptAndTooLargeOnesAreHiddenFromFfmpeg)
{
    // FFmpeg reads a DSF file's ID3v2 tag and a DSDIFF file's comments
    // whole: past 1 MiB they are not shown to it, their tags dropped, and
    // the file converts all the same.
    const auto& bits = toneAt (dsd64);
    const auto dsf = DsdFiles::dsf (bits, dsd64, (juce::int64) bits[0].size());
    const auto title = makeDsdiffTitle ("Harbour");
    auto titleAndComment = title;
    const auto large = (int) MetadataChunks::maxChunkBytes + 1;
    titleAndComment.append (makeDsdiffComment (large).getData(), (size_t) large + 22);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool titleKept;
        size_t numHidden, numShown;
    };

    const Case cases[] = {
        { "small tag.dsf", withTagAtTheEnd (dsf, makeId3Title ("Harbour", 1000)), true, 0, 0 },
        { "large tag.dsf", withTagAtTheEnd (dsf, makeId3Title ("Harbour", large)), false, 0, 1 },
        { "title.dff", DsdFiles::dsdiff (bits, dsd64, title), true, 0, 0 },
        { "large comment.dff", DsdFiles::dsdiff (bits, dsd64, titleAndComment), true, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryInputStream stream (c.bytes, false);
        const auto found = MetadataChunks::scan (stream, InputTags::maxValueBytes);
        EXPECT_EQ (found.hidden.size(), c.numHidden);
        EXPECT_EQ (found.shown.size(), c.numShown);

        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (TestSignals::saveBytes (input, c.bytes.getData(), c.bytes.getSize()));
        const auto result = convert (input, 44100, 16, 2);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        EXPECT_EQ (result.frames, 44225);

        const auto written = TestSignals::loadBytes (result.file);
        const std::string text (static_cast<const char*> (written.getData()), written.getSize());
        EXPECT_EQ (text.find ("Harbour") != std::string::npos, c.titleKept);
        EXPECT_LT (written.getSize(), (size_t) 256 * 1024);
    }
}
