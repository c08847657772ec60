#include "AudioFormats.h"
#include "ByteFixtures.h"
#include "ConvertToWav.h"
#include "InputFormatTable.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
/** Files made at build time, next to this program: one second of a 1 kHz
    sine at 1/8 of full scale. */
juce::File fixture (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
}

/** The file of this extension: written here for the formats nothing on the
    build machine writes, else the one made at build time. */
bool makeInput (const juce::String& extension, const juce::File& input)
{
    const auto bytes = ByteFixtures::make (extension.toStdString());

    if (bytes.empty())
        return fixture ("sine." + extension).copyFileTo (input);

    return input.replaceWithData (bytes.data(), bytes.size());
}

// The formats nothing here writes (Monkey's Audio, AMR-WB, TAK, Shorten):
// read by the same code, but not made.
const juce::StringArray notMade { "ape", "awb", "tak", "shn" };

// Files of two equal channels: the formats that take no mono (TrueHD from
// ffmpeg, DV), and modules, which libopenmpt plays in stereo.
const juce::StringArray stereo { "thd", "dv", "mod", "xm", "it", "s3m" };

class EveryFormatTest : public testing::Test
{
protected:
    EveryFormatTest() { registerAudioFormats (formats); }

    ConversionResult convert (const juce::File& input, const juce::File& output)
    {
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 48000.0f, 16, 2);
    }

    /** The output holds the second of sine, at 48 kHz, 16 bits, stereo;
        its level within levelTolerance decibels. */
    static void expectTheSine (const juce::File& output, double levelTolerance = 0.5, bool fromStereo = false)
    {
        const auto contents = TestSignals::read (output);
        EXPECT_EQ (contents.sampleRate, 48000.0);
        EXPECT_EQ (contents.numChannels, 2);
        EXPECT_EQ (contents.bitsPerSample, 16);

        // A second, give or take what a lossy encoder adds or drops.
        EXPECT_NEAR ((double) contents.length, 48000.0, 4800.0);

        // The tone is there at its level, and nothing else of note, in both
        // channels alike.
        const auto frames = 38400;

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* samples = contents.floats.getReadPointer (channel) + 4800;
            const auto level = TestSignals::amplitudeAt (samples, frames, 1000.0, 48000.0);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (0.125), levelTolerance);
            EXPECT_LT (TestSignals::amplitudeAt (samples, frames, 1500.0, 48000.0), level / 100);
        }

        // A mono file's one channel goes out twice. Two equal channels of a
        // stereo file differ by their own dither, within a step and a half
        // of the value either way.
        if (! fromStereo)
        {
            EXPECT_EQ (contents.samples[0], contents.samples[1]);
            return;
        }

        ASSERT_EQ (contents.samples[0].size(), contents.samples[1].size());
        int largestDifference = 0;

        for (size_t i = 0; i < contents.samples[0].size(); ++i)
            largestDifference = std::max (largestDifference, std::abs (contents.samples[0][i] - contents.samples[1][i]));

        EXPECT_LE (largestDifference, 2);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (EveryFormatTest, OneFileOfEveryExtensionConverts)
{
    int numConverted = 0;
    int numNotMade = 0;

    for (const auto& entry : InputFormatTable::getEntries())
    {
        const juce::String extension (entry.extension);

        if (notMade.contains (extension))
        {
            ++numNotMade;
            continue;
        }

        SCOPED_TRACE (entry.extension);
        const auto input = folder.getChildFile ("In Put." + extension.toUpperCase());
        ASSERT_TRUE (makeInput (extension, input));
        const auto output = folder.getChildFile ("In Put_48000_16_2.wav");
        const auto result = convert (input, output);

        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        EXPECT_EQ (result.file, output);
        // A speech codec renders a steady tone some decibels low.
        expectTheSine (output, extension == "amr" ? 3.0 : 0.5, stereo.contains (extension));

        output.deleteFile();
        input.deleteFile();
        ++numConverted;
    }

    EXPECT_EQ (numConverted, (int) InputFormatTable::getEntries().size() - numNotMade);
}

TEST_F (EveryFormatTest, WavFilesOfOtherCodecsConvert)
{
    // The speech codecs give a steady tone back a little off its level.
    // DTS is a CD rip's: its frames stored as the WAV's 16-bit samples,
    // in stereo.
    const struct
    {
        const char* codec;
        double levelTolerance;
        bool stereo;
    } cases[] = {
        { "g723_1", 1.0, false },
        { "gsm_ms", 1.0, false },
        { "dfpwm", 0.5, false },
        { "dts", 0.5, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.codec);
        const auto input = folder.getChildFile (juce::String (c.codec) + ".wav");
        ASSERT_TRUE (fixture ("sine-" + juce::String (c.codec) + ".wav").copyFileTo (input));
        const auto output = folder.getChildFile (juce::String (c.codec) + "_48000_16_2.wav");

        ASSERT_EQ (convert (input, output).outcome, ConversionOutcome::written);
        expectTheSine (output, c.levelTolerance, c.stereo);
    }
}

TEST_F (EveryFormatTest, AFileIsReadAsWhatItsContentIs)
{
    const auto input = folder.getChildFile ("really-mp3.flac");
    ASSERT_TRUE (fixture ("sine.mp3").copyFileTo (input));

    const auto result = convert (input, folder.getChildFile ("out.wav"));

    EXPECT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (folder.listNames(), juce::StringArray ("out.wav", "really-mp3.flac"));
}
