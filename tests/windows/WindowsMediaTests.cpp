/*
 * Checks the registered audio formats and convertToWav against real encoded files, on top of the
 * Windows Media decoder for MP3 and WMA. Each test starts with its own format registry and
 * temporary folder, so no state passes between tests. The conversion test puts one tone into five
 * containers, converts each to 48 kHz stereo, then reads the result back and measures length,
 * level and purity. The others cover format lookup, the properties a reader reports, and an input
 * whose extension does not match its content.
 */
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
/** Files made with ffmpeg at build time, next to this program: one second
    of a 1 kHz sine at 44.1 kHz, mono, at ffmpeg's level of 1/8 of full scale. */
juce::File fixture (const char* name)
{
    // Resolved from the executable rather than the working directory, so the tests can be started
    // from anywhere.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
}

class WindowsMediaTest : public testing::Test
{
protected:
    WindowsMediaTest() { registerAudioFormats (formats); }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (WindowsMediaTest, RegistryHoldsTheFiveFormatsInOrder)
{
    juce::StringArray names;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        names.add (formats.getKnownFormat (i)->getFormatName());

    // Order matters: JUCE looks up an extension by walking the formats as registered, and the
    // first one that claims it wins.
    EXPECT_EQ (names, juce::StringArray ({ "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file", "Windows Media" }));
    EXPECT_EQ (formats.getDefaultFormat()->getFormatName(), "WAV file");

    for (const auto* extension : { ".mp3", ".wmv", ".asf", ".wm", ".wma", ".MP3" })
    {
        auto* format = formats.findFormatForFileExtension (extension);
        // A fatal check, because the next line dereferences the pointer. The upper-case entry in
        // the list shows that lookup ignores case.
        ASSERT_NE (format, nullptr) << extension;
        EXPECT_EQ (format->getFormatName(), "Windows Media") << extension;
    }
}

TEST_F (WindowsMediaTest, ConvertsEveryKindOfInput)
{
    // WAV, FLAC and Ogg Vorbis are written here with JUCE's writers, at the
    // same level and length as the ffmpeg files.
    const auto sine = TestSignals::sine (1, 44100, 1000.0, 44100.0, 0.125f);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE (TestSignals::write (wav, folder.getChildFile ("in.wav"), sine, 44100.0, 16));
    ASSERT_TRUE (TestSignals::write (flac, folder.getChildFile ("in.flac"), sine, 44100.0, 16));
    ASSERT_TRUE (TestSignals::write (ogg, folder.getChildFile ("in.ogg"), sine, 44100.0, 16, 5));
    ASSERT_TRUE (fixture ("sine.mp3").copyFileTo (folder.getChildFile ("in.mp3")));
    ASSERT_TRUE (fixture ("sine.wma").copyFileTo (folder.getChildFile ("in.wma")));

    struct Case
    {
        const char* name;
        // In decibels, not gain: 0.5 around 0.125 (about -18.06 dB) accepts gains from roughly
        // 0.118 to 0.132.
        double levelTolerance;
        int minFrames, maxFrames; // lossy decoders may add their codec delay
    };

    // One second at 48000 Hz is 48000 frames, which the first three must hit exactly even though
    // they are resampled from 44100. MP3 and WMA may be 1000 frames short or 4000 over.
    const Case cases[] = {
        { "in.wav", 0.05, 48000, 48000 },
        { "in.flac", 0.05, 48000, 48000 },
        { "in.ogg", 0.3, 48000, 48000 },
        { "in.mp3", 0.5, 47000, 52000 },
        { "in.wma", 0.5, 47000, 52000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        // The input's extension stays in the name, as in "in.mp3_48000_16_2.wav". Without it all
        // five cases would share one output path.
        const auto output = folder.getChildFile (juce::String (c.name) + "_48000_16_2.wav");
        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 48000.0f, 16, 2);

        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        EXPECT_EQ (result.file, output);

        const auto contents = TestSignals::read (output);
        EXPECT_EQ (contents.formatName, "WAV file");
        EXPECT_EQ (contents.sampleRate, 48000.0);
        EXPECT_EQ (contents.numChannels, 2);
        EXPECT_EQ (contents.bitsPerSample, 16);
        EXPECT_GE (contents.length, c.minFrames);
        EXPECT_LE (contents.length, c.maxFrames);

        // The tone is there at its level, and nothing else of note.
        const auto* left = contents.floats.getReadPointer (0);
        const auto frames = contents.floats.getNumSamples();
        const auto level = TestSignals::amplitudeAt (left, frames, 1000.0, 48000.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (0.125), c.levelTolerance);
        // Energy at 1500 Hz must be at least 40 dB below the tone, so distortion or a wrongly
        // pitched result fails even when the level is right.
        EXPECT_LT (TestSignals::amplitudeAt (left, frames, 1500.0, 48000.0), level / 100);
        // The inputs are mono, so both output channels must match sample for sample. This is also
        // why measuring the left one is enough.
        EXPECT_EQ (contents.samples[0], contents.samples[1]);
    }
}

TEST_F (WindowsMediaTest, MediaReaderReportsTheFilesProperties)
{
    for (const auto* name : { "sine.mp3", "sine.wma" })
    {
        SCOPED_TRACE (name);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (fixture (name)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "Windows Media");
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        // Length is a range, 42900 to 48100 frames, since lossy files need not report exactly one
        // second.
        EXPECT_GE (reader->lengthInSamples, 44100 - 1200);
        EXPECT_LE (reader->lengthInSamples, 44100 + 4000);
    }
}

TEST_F (WindowsMediaTest, MediaFileWithTheWrongExtensionIsAMismatch)
{
    const auto input = folder.getChildFile ("really-mp3.flac");
    ASSERT_TRUE (fixture ("sine.mp3").copyFileTo (input));

    const auto result = convertToWav (formats, input.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName(), 48000.0f, 16, 2);

    EXPECT_NE (result.outcome, ConversionOutcome::written);
    // Failing is not enough: the folder must hold just the input, so an out.wav left behind by the
    // failed conversion breaks the test.
    EXPECT_EQ (folder.listNames(), juce::StringArray ("really-mp3.flac"));
}
