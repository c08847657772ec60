// Codecs of fixed-size blocks (MS and IMA ADPCM, GSM 6.10) pad their last
// block out, and the container's count of frames says where the audio ends.
// Each file is written by a tool users have (sox, sndfile-convert, ffmpeg)
// from a tone of a length no block size divides, converted at its own rate
// and depth, and held against the source's length and FFmpeg's own decoding.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

using namespace EncodedInputs;

namespace
{
constexpr double toneFrequency = 1000.0;
constexpr float level = 0.5f;

/** Runs a writer found on PATH with an argument vector; false (with its
    messages) on failure. */
bool runTool (const juce::StringArray& arguments, juce::String& messages)
{
    juce::ChildProcess process;

    if (! process.start (arguments))
    {
        messages = "cannot start " + arguments[0];
        return false;
    }

    messages = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return process.getExitCode() == 0;
}

/** How long the output must be. */
enum class Expect
{
    sourceFrames, // the container's count is the source's length
    wholeBlocks, // no count to go by: every block, as every reader decodes it
    damaged
};

/** What is done to the file once written. */
enum class Reshape
{
    none,
    noFact, // the fact chunk renamed away
    cutSoundData // the sound data shortened, its sizes made to agree
};

class FixedBlockLengthTest : public testing::Test
{
protected:
    FixedBlockLengthTest() { registerAudioFormats (formats); }

    static int framesAt (int rate) { return rate + 123; }

    /** A 16-bit tone of framesAt (rate) frames. */
    juce::File makeSource (int rate, int channels)
    {
        const auto file = folder.getChildFile ("source_" + juce::String (rate) + "_" + juce::String (channels) + ".wav");

        if (! file.existsAsFile())
            EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::sine (channels, framesAt (rate), toneFrequency, rate, level), rate, 16));

        return file;
    }

    /** The file as FFmpeg's own decoding gives it, every block whole, as
        16-bit PCM. */
    TestSignals::Contents decodedByFfmpeg (const juce::File& input)
    {
        const auto decoded = input.getSiblingFile (input.getFileNameWithoutExtension() + "_ffmpeg.wav");
        juce::String messages;
        EXPECT_TRUE (runFfmpeg ({ "-i", input.getFullPathName(), "-c:a", "pcm_s16le", decoded.getFullPathName() }, &messages)) << messages;
        return TestSignals::read (decoded);
    }

    ConversionResult convert (const juce::File& input, int rate, int channels)
    {
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, 24, channels);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};

/** Renames a WAV's first chunk `from` to `to`. */
void renameChunk (const juce::File& file, const char* from, const char* to)
{
    auto bytes = TestSignals::loadBytes (file);
    auto* data = static_cast<char*> (bytes.getData());

    for (size_t at = 12; at + 4 <= bytes.getSize(); ++at)
        if (std::memcmp (data + at, from, 4) == 0)
        {
            std::memcpy (data + at, to, 4);
            ASSERT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
            return;
        }

    FAIL() << "no " << from << " in " << file.getFileName();
}

/** Drops the last `cut` bytes of an AIFF-C's sound data (its last chunk)
    and makes the FORM and SSND sizes agree: what is left looks whole. */
void shortenAifcSoundData (const juce::File& file, int cut)
{
    auto bytes = TestSignals::loadBytes (file);
    auto* data = static_cast<uint8_t*> (bytes.getData());
    const auto writeBigEndian = [&] (size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data[at + (size_t) i] = (uint8_t) (value >> (24 - 8 * i));
    };
    const auto readBigEndian = [&] (size_t at)
    { return (uint32_t) data[at] << 24 | (uint32_t) data[at + 1] << 16 | (uint32_t) data[at + 2] << 8 | data[at + 3]; };

    for (size_t at = 12; at + 8 <= bytes.getSize(); at += 8 + ((readBigEndian (at + 4) + 1) & ~1u))
    {
        if (std::memcmp (data + at, "SSND", 4) != 0)
            continue;

        const auto size = readBigEndian (at + 4) - (uint32_t) cut;
        writeBigEndian (at + 4, size);
        const auto total = at + 8 + size + (size & 1);
        writeBigEndian (4, (uint32_t) total - 8);
        bytes.setSize (total);
        ASSERT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
        return;
    }

    FAIL() << "no SSND in " << file.getFileName();
}
} // namespace

//==============================================================================
TEST_F (FixedBlockLengthTest, TheCountOfFramesEndsTheLastBlockWhereItFits)
{
    struct Case
    {
        const char* name;
        juce::StringArray writer; // the source and the file's paths follow, or sit where "IN" and "OUT" are
        int rate, channels;
        Expect expect;
        Reshape reshape = Reshape::none;
    };

    const Case cases[] = {
        // A fact chunk with the true length.
        { "sox-ms.wav", { "sox", "IN", "-e", "ms-adpcm", "OUT" }, 44100, 2, Expect::sourceFrames },
        { "sox-ima.wav", { "sox", "IN", "-e", "ima-adpcm", "OUT" }, 22050, 1, Expect::sourceFrames },
        { "sndfile-ms.wav", { "sndfile-convert", "-ms-adpcm", "IN", "OUT" }, 44100, 2, Expect::sourceFrames },
        { "sndfile-ms.w64", { "sndfile-convert", "-ms-adpcm", "IN", "OUT" }, 44100, 2, Expect::sourceFrames },
        { "sndfile-ms-mono.w64", { "sndfile-convert", "-ms-adpcm", "IN", "OUT" }, 22050, 1, Expect::sourceFrames },

        // libsndfile's IMA fact chunk counts a channel's share of every
        // block, and ffmpeg's counts the padding too: no length to go by.
        { "sndfile-ima.wav", { "sndfile-convert", "-ima-adpcm", "IN", "OUT" }, 44100, 2, Expect::wholeBlocks },
        { "sndfile-ima.w64", { "sndfile-convert", "-ima-adpcm", "IN", "OUT" }, 44100, 2, Expect::wholeBlocks },
        { "ffmpeg-ms.wav", { "ffmpeg", "-nostdin", "-loglevel", "error", "-i", "IN", "-c:a", "adpcm_ms", "OUT" }, 44100, 2, Expect::wholeBlocks },
        { "ffmpeg-ima.wav", { "ffmpeg", "-nostdin", "-loglevel", "error", "-i", "IN", "-c:a", "adpcm_ima_wav", "OUT" }, 22050, 1, Expect::wholeBlocks },

        // Without a fact chunk the blocks are all there is.
        { "nofact-ms.wav", { "sox", "IN", "-e", "ms-adpcm", "OUT" }, 44100, 2, Expect::wholeBlocks, Reshape::noFact },
        { "nofact-ima.wav", { "sox", "IN", "-e", "ima-adpcm", "OUT" }, 22050, 1, Expect::wholeBlocks, Reshape::noFact },

        // GSM 6.10 in AIFF-C as libsndfile writes it: COMM counts frames,
        // not the 160-frame blocks FFmpeg takes it for. In WAV and Wave64
        // (Microsoft's GSM, 320-frame blocks) the fact chunk counts them.
        { "sndfile-gsm.aifc", { "sndfile-convert", "-gsm610", "IN", "OUT" }, 8000, 1, Expect::sourceFrames },
        { "sox-gsm.wav", { "sox", "IN", "-e", "gsm-full-rate", "OUT" }, 8000, 1, Expect::sourceFrames },
        { "sndfile-gsm.w64", { "sndfile-convert", "-gsm610", "IN", "OUT" }, 8000, 1, Expect::sourceFrames },
        { "sndfile-gsm-cut.aifc", { "sndfile-convert", "-gsm610", "IN", "OUT" }, 8000, 1, Expect::damaged, Reshape::cutSoundData },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = makeSource (c.rate, c.channels);
        const auto input = folder.getChildFile (c.name);

        juce::StringArray arguments;

        for (const auto& argument : c.writer)
            arguments.add (argument == "IN" ? source.getFullPathName() : argument == "OUT" ? input.getFullPathName()
                                                                                           : argument);

        juce::String messages;
        ASSERT_TRUE (runTool (arguments, messages)) << messages;

        if (c.reshape == Reshape::noFact)
            renameChunk (input, "fact", "JUNK");
        else if (c.reshape == Reshape::cutSoundData)
            shortenAifcSoundData (input, 33 * 10);

        const auto result = convert (input, c.rate, c.channels);

        if (c.expect == Expect::damaged)
        {
            EXPECT_EQ (result.outcome, ConversionOutcome::damagedInput);
            EXPECT_FALSE (result.file.exists());
            continue;
        }

        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        const auto ours = TestSignals::read (result.file);
        const auto theirs = decodedByFfmpeg (input);
        ASSERT_EQ (ours.numChannels, c.channels);
        ASSERT_EQ (theirs.numChannels, c.channels);

        // FFmpeg, sox and libsndfile all decode every block whole.
        if (c.expect == Expect::sourceFrames)
        {
            EXPECT_EQ (ours.length, framesAt (c.rate));
            EXPECT_GT (theirs.length, ours.length);
        }
        else
        {
            EXPECT_EQ (ours.length, theirs.length);
            EXPECT_GE (ours.length, framesAt (c.rate));
        }

        // The samples FFmpeg decodes, to the bit, as far as ours go.
        int differing = 0;

        for (int ch = 0; ch < c.channels; ++ch)
            for (juce::int64 i = 0; i < juce::jmin (ours.length, theirs.length); ++i)
                differing += ours.samples[(size_t) ch][(size_t) i] != theirs.samples[(size_t) ch][(size_t) i] * 256 ? 1 : 0;

        EXPECT_EQ (differing, 0);

        // The tone at its level up to the end of the source.
        const auto* samples = ours.floats.getReadPointer (0) + framesAt (c.rate) - c.rate / 4;
        EXPECT_NEAR (toDecibels (TestSignals::amplitudeAt (samples, c.rate / 4, toneFrequency, c.rate) / level), 0.0, 1.0);
    }
}

TEST_F (FixedBlockLengthTest, GsmInAifcHoldsWhatLibsndfileDecodes)
{
    // libsndfile reads back the frames its COMM chunk counts: ours are
    // those, sample for sample.
    const auto source = makeSource (8000, 1);
    const auto input = folder.getChildFile ("gsm.aifc");
    const auto back = folder.getChildFile ("gsm_back.wav");
    juce::String messages;
    ASSERT_TRUE (runTool ({ "sndfile-convert", "-gsm610", source.getFullPathName(), input.getFullPathName() }, messages)) << messages;
    ASSERT_TRUE (runTool ({ "sndfile-convert", "-pcm16", input.getFullPathName(), back.getFullPathName() }, messages)) << messages;

    const auto result = convert (input, 8000, 1);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);

    const auto ours = TestSignals::read (result.file);
    const auto theirs = TestSignals::read (back);
    ASSERT_EQ (ours.length, theirs.length);

    for (juce::int64 i = 0; i < ours.length; ++i)
        ASSERT_EQ (ours.samples[0][(size_t) i], theirs.samples[0][(size_t) i] * 256) << "at " << i;
}
