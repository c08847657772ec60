#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "DsdFiles.h"
#include "InputFormatTable.h"
#include "ModuleFiles.h"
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

/** Like the files made at build time, one second of a 1 kHz sine that
    decodes at 1/8 of full scale, for the formats that nothing on the build
    machine writes (DSD and tracker modules); empty for any other. */
juce::MemoryBlock writtenHere (const juce::String& extension)
{
    if (extension == "dsf" || extension == "dff")
    {
        // DSD64, mono, in whole DSF blocks: a little over a second.
        constexpr int rate = 2822400;
        const auto bits = DsdFiles::modulateSine (1, (juce::int64) 4096 * 87 * 8, rate, 1000.0, 0.125);
        return extension == "dsf" ? DsdFiles::dsf (bits, rate) : DsdFiles::dsdiff (bits, rate);
    }

    // A looped sine sample played for 64 rows at one tick a row and 178
    // BPM, and a tenth of a second more as libopenmpt lets the last row
    // ring: one second. The peaks bring each format's mix (as libopenmpt
    // plays it) to 1/8 of full scale.
    ModuleFiles::Song song;
    song.notes = { 0 };
    song.speed = 1;
    song.tempo = 178;
    song.sixteenBit = true;

    const auto sine = [&song] (int frames, int cycles, double peak)
    {
        song.sampleFrames = frames;
        song.sampleCycles = cycles;
        song.peak = peak;
    };

    if (extension == "mod")
    {
        // Period 428 plays at 3546895 / 428 Hz: 2000 periods in 16574
        // samples make 1000.02 Hz, at half volume. Its first row lasts the
        // default six ticks at 125 BPM, which a beat more makes up for.
        sine (16574, 2000, 0.5);
        song.volume = 32;
        song.tempo = 179;
        return ModuleFiles::mod (song);
    }

    if (extension == "xm")
    {
        // C-4 plays at 8363 Hz.
        sine (8363, 1000, 0.67);
        return ModuleFiles::xm (song);
    }

    if (extension == "it")
    {
        // C-5 at the sample's own rate: 10 periods in 441 samples.
        sine (441, 10, 0.67);
        song.sampleRate = 44100;
        return ModuleFiles::it (song);
    }

    if (extension == "s3m")
    {
        // C-4 at the sample's own rate, the usual 8363 Hz, which the
        // player's periods give exactly.
        sine (8363, 1000, 0.906);
        song.sampleRate = 8363;
        return ModuleFiles::s3m (song);
    }

    return {};
}

/** The file of this extension: written here for the formats nothing on the
    build machine writes, else the one made at build time. */
bool makeInput (const juce::String& extension, const juce::File& input)
{
    const auto bytes = writtenHere (extension);

    if (bytes.isEmpty())
        return fixture ("sine." + extension).copyFileTo (input);

    return input.replaceWithData (bytes.getData(), bytes.getSize());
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
