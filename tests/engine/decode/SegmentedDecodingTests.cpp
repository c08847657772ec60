// A long FLAC stream is decoded in pieces on several threads: the output
// must be the very bytes that decoding it whole gives, and a file cut short
// or damaged anywhere must still be refused.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#if ! JUCE_WINDOWS
#include "EncodedInputs.h"
#endif

#include <climits>
#include <gtest/gtest.h>

namespace
{
constexpr int rate = 48000;

class SegmentedDecodingTest : public ::testing::Test
{
protected:
    SegmentedDecodingTest() { registerAudioFormats (formats); }
    ~SegmentedDecodingTest() override { wholeOnly(); }

    // Pieces that do not line up with FLAC's blocks of 4096 or 4608 frames.
    static void inPieces() { setDecodingInPieces (1, 10007); }
    static void wholeOnly() { setDecodingInPieces (INT_MAX, 1 << 19); }

    ConversionResult convert (const juce::File& input, const juce::String& outputName, float outRate, int bits, int channels)
    {
        return convertToWav (formats, input.getFullPathName(), folder.getChildFile (outputName).getFullPathName(), outRate, bits, channels);
    }

    juce::File makeFlac (const juce::String& name, int channels, int bits, int frames)
    {
        const auto file = folder.getChildFile (name);
        juce::FlacAudioFormat flac;
        EXPECT_TRUE (TestSignals::writeIntegers (flac, file, TestSignals::randomIntegers (channels, frames, bits, 7), rate, bits));
        return file;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (SegmentedDecodingTest, PiecesGiveTheSameBytesAsOneDecoder)
{
    std::vector<juce::File> inputs { makeFlac ("stereo24.flac", 2, 24, 100003), makeFlac ("mono16.flac", 1, 16, 60000) };

#if ! JUCE_WINDOWS
    // As the flac tools make them, with a seek table.
    const auto wav = folder.getChildFile ("source.wav");
    TestSignals::writeIntegers (*formats.findFormatForFileExtension ("wav"), wav, TestSignals::randomIntegers (2, 90001, 16, 3), rate, 16);
    inputs.push_back (folder.getChildFile ("ffmpeg.flac"));
    EncodedInputs::encode (wav, inputs.back(), "-c:a flac");
#endif

    struct Target
    {
        float rate;
        int bits, channels;
    };

    // Lossless (the samples themselves), and through the resampler and dither.
    const Target targets[] = { { (float) rate, 24, 2 }, { 44100.0f, 16, 1 } };

    for (const auto& input : inputs)
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (input.getFileName() + " to " + juce::String (target.rate) + "/" + juce::String (target.bits));
            wholeOnly();
            ASSERT_EQ (convert (input, "whole.wav", target.rate, target.bits, target.channels).outcome, ConversionOutcome::written);
            inPieces();
            ASSERT_EQ (convert (input, "pieces.wav", target.rate, target.bits, target.channels).outcome, ConversionOutcome::written);

            const auto whole = TestSignals::loadBytes (folder.getChildFile ("whole.wav"));
            const auto pieces = TestSignals::loadBytes (folder.getChildFile ("pieces.wav"));
            EXPECT_GT (whole.getSize(), 100000u);
            EXPECT_TRUE (whole == pieces);

            folder.getChildFile ("whole.wav").deleteFile();
            folder.getChildFile ("pieces.wav").deleteFile();
        }
    }
}

TEST_F (SegmentedDecodingTest, ACutOrDamagedFileIsRefusedInAnyPiece)
{
    const auto original = makeFlac ("original.flac", 2, 24, 100003);
    const auto bytes = TestSignals::loadBytes (original);
    const auto size = bytes.getSize();

    struct Case
    {
        const char* what;
        size_t cutAt; // 0: not cut
        size_t flipAt; // 0: no byte changed
    };

    // The first piece, one in the middle, the last one.
    const Case cases[] = {
        { "cut in the middle", size / 2, 0 },
        { "cut in the last piece", size - size / 20, 0 },
        { "a byte changed in the first piece", 0, size / 10 },
        { "a byte changed in a later piece", 0, size * 7 / 10 },
    };

    inPieces();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (bytes);

        if (c.cutAt > 0)
            changed.setSize (c.cutAt);

        if (c.flipAt > 0)
            static_cast<uint8_t*> (changed.getData())[c.flipAt] ^= 0x5a;

        const auto input = folder.getChildFile ("changed.flac");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));

        EXPECT_EQ (convert (input, "out.wav", 44100.0f, 16, 2).outcome, ConversionOutcome::damagedInput);
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}
