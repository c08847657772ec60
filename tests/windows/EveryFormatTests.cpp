#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "InputFormatTable.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
/** Files made with ffmpeg at build time, next to this program: one second
    of a 1 kHz sine, mono, at ffmpeg's level of 1/8 of full scale. */
juce::File fixture (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
}

class EveryFormatTest : public testing::Test
{
protected:
    EveryFormatTest() { registerAudioFormats (formats); }

    ConversionResult convert (const juce::File& input, const juce::File& output)
    {
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 48000.0f, 16, 2);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (EveryFormatTest, OneFileOfEveryExtensionConverts)
{
    int numConverted = 0;

    for (const auto& entry : InputFormatTable::getEntries())
    {
        const juce::String extension (entry.extension);

        // Nothing here writes Monkey's Audio.
        if (extension == "ape")
            continue;

        SCOPED_TRACE (entry.extension);
        const auto input = folder.getChildFile ("In Put." + extension.toUpperCase());
        ASSERT_TRUE (fixture ("sine." + extension).copyFileTo (input));
        const auto output = folder.getChildFile ("In Put_48000_16_2.wav");
        const auto result = convert (input, output);

        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        EXPECT_EQ (result.file, output);

        const auto contents = TestSignals::read (output);
        EXPECT_EQ (contents.sampleRate, 48000.0);
        EXPECT_EQ (contents.numChannels, 2);
        EXPECT_EQ (contents.bitsPerSample, 16);

        // A second, give or take what a lossy encoder adds or drops.
        EXPECT_NEAR ((double) contents.length, 48000.0, 4800.0);

        // The tone is there at its level, and nothing else of note.
        const auto* left = contents.floats.getReadPointer (0) + 4800;
        const auto frames = 38400;
        const auto level = TestSignals::amplitudeAt (left, frames, 1000.0, 48000.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (0.125), 0.5);
        EXPECT_LT (TestSignals::amplitudeAt (left, frames, 1500.0, 48000.0), level / 100);
        EXPECT_EQ (contents.samples[0], contents.samples[1]);

        output.deleteFile();
        input.deleteFile();
        ++numConverted;
    }

    EXPECT_EQ (numConverted, (int) InputFormatTable::getEntries().size() - 1);
}

TEST_F (EveryFormatTest, AFileIsReadAsWhatItsContentIs)
{
    const auto input = folder.getChildFile ("really-mp3.flac");
    ASSERT_TRUE (fixture ("sine.mp3").copyFileTo (input));

    const auto result = convert (input, folder.getChildFile ("out.wav"));

    EXPECT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (folder.listNames(), juce::StringArray ("out.wav", "really-mp3.flac"));
}
