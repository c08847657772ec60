/*
 * Converts synthesised signals and checks the WAV that comes out: its length, form, level, timing
 * and, where nothing may be lost, its exact sample values. The usual path is to write a signal
 * into the temporary folder, convert it, read the result back and compare it with figures worked
 * out from the signal, so no reference recordings are needed. The rounding rule of
 * computeOutputFrames is tested alone, and other tests rely on it for their expected lengths.
 * Tolerances follow the path taken: none where samples are only widened or duplicated, and
 * fractions of a decibel where they are resampled or coded with loss.
 */
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <numeric>

#if JUCE_LINUX
#include <sys/stat.h>
#endif

namespace
{
// Gives each test its own folder and format manager. Within a test, outputs need different names
// or must be deleted between conversions, because the converter refuses to replace an existing
// file.
class ConvertToWavTest : public testing::Test
{
protected:
    ConvertToWavTest() { registerAudioFormats (formats); }

    // Takes the output as a name inside the folder and has no default form, so each test states
    // the rate, width and channels it is about.
    ConversionResult convert (const juce::File& input, const juce::String& outputName, float rate, int bits, int channels, ConversionObserver* observer = nullptr)
    {
        return convertToWav (formats, input.getFullPathName(), folder.getChildFile (outputName).getFullPathName(), rate, bits, channels, observer);
    }

    // A failed write is recorded but doesn't end the test, which then goes on with a file that may
    // be unusable; look at the first failure reported.
    juce::File makeWav (const juce::String& name, const juce::AudioBuffer<float>& buffer, double rate, int bits)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestSignals::writeWav (file, buffer, rate, bits));
        return file;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

//==============================================================================
TEST (ComputeOutputFrames, IsTheExactQuotientRoundedDown)
{
    struct Case
    {
        juce::int64 input;
        double inputRate, outputRate;
        juce::int64 expected;
    };

    // The quotient is input * outputRate / inputRate with its fraction dropped: 47999 frames give
    // 44099.08 and so 44099, and a single frame at 44.1 kHz gives 0.18 at 8 kHz and so none. The
    // capped case would be 48 times 2^62, far beyond what 64 bits hold.
    const Case cases[] = {
        { 48000, 48000, 44100, 44100 }, // a rounded ratio would land just below 44100
        { 96000, 48000, 44100, 88200 }, // a 2 s loop keeps its length
        { 48001, 48000, 44100, 44100 }, // 44100.91...
        { 47999, 48000, 44100, 44099 },
        { 10, 44100, 48000, 10 }, // 10.88...
        { 441, 44100, 48000, 480 },
        { 1LL << 62, 8000, 384000, 9000000000000000000LL }, // capped, not wrapped
        { 44100, 44100, 22050, 22050 },
        { 1, 44100, 8000, 0 },
        { 0, 48000, 44100, 0 },
        { 12345, 44100, 44100, 12345 },
        { 1000, 8000, 192000, 24000 },
        { 3000000000LL, 96000, 48000, 1500000000LL }, // beyond 2^31
        { 1LL << 40, 44100, 88200, 1LL << 41 },
        { (1LL << 33) + 7, 48000, 48000, (1LL << 33) + 7 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (computeOutputFrames (c.input, c.inputRate, c.outputRate), c.expected)
            << c.input << " frames, " << c.inputRate << " -> " << c.outputRate;
}

//==============================================================================
TEST_F (ConvertToWavTest, WritesExactlyTheComputedNumberOfFrames)
{
    struct Case
    {
        int inputFrames;
        double inputRate;
        float outputRate;
        juce::int64 expected;
    };

    // The single frame that rounds down to none still counts as written: the result is a WAV file
    // without audio, not an error.
    const Case cases[] = {
        { 48000, 48000, 44100, 44100 },
        { 96000, 48000, 44100, 88200 },
        { 44100, 44100, 22050, 22050 },
        { 1, 44100, 8000, 0 },
        { 4410, 44100, 192000, 19200 },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        const auto input = makeWav ("in" + juce::String (index) + ".wav", TestSignals::sine (2, c.inputFrames, 440.0, c.inputRate, 0.5f), c.inputRate, 16);
        // The index moves on here, after the input's name has used it, so that input and output
        // share a number and no output name comes twice.
        const auto result = convert (input, "out" + juce::String (index++) + ".wav", c.outputRate, 16, 2);

        // Ends the test on failure, because result.file is empty then and there is nothing to read
        // back.
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        const auto contents = TestSignals::read (result.file);
        EXPECT_EQ (contents.length, c.expected) << c.inputFrames << " frames at " << c.inputRate << " -> " << c.outputRate;
        // 44 header bytes and 4 bytes for each 16-bit stereo frame, so extra chunks would fail
        // this too: 44100 frames make 176444 bytes, and no frames make 44.
        EXPECT_EQ (result.file.getSize(), 44 + c.expected * 4);
    }
}

TEST_F (ConvertToWavTest, WavAlreadyInTheTargetFormIsLeftAlone)
{
    // Rate, width, channel count and file format all match the request below; a difference in one
    // of them would lead to a conversion.
    const auto input = makeWav ("same.wav", TestSignals::sine (2, 1000, 440.0, 44100.0, 0.5f), 44100.0, 16);

    const auto result = convert (input, "out.wav", 44100.0f, 16, 2);

    EXPECT_EQ (result.outcome, ConversionOutcome::alreadyInTargetForm);
    // The caller is handed the input itself, so it has a usable file although nothing was written.
    EXPECT_EQ (result.file, input);
    EXPECT_EQ (folder.listNames(), juce::StringArray ("same.wav"));
}

TEST_F (ConvertToWavTest, ChecksTheInputWhateverItsName)
{
    const auto sineBuffer = TestSignals::sine (1, 1000, 440.0, 44100.0, 0.5f);
    // Four files with the same WAV contents under different names: a converter that went by the
    // extension would refuse some of them or pick the wrong decoder.
    makeWav ("wave.mp3", sineBuffer, 44100.0, 16);
    makeWav ("UPPER.WAV", sineBuffer, 44100.0, 16);
    makeWav ("unknown.xyz", sineBuffer, 44100.0, 16);
    makeWav ("noextension", sineBuffer, 44100.0, 16);
    // The folder, the text and the empty file carry the right extension with nothing to decode
    // behind it.
    folder.getChildFile ("folder.wav").createDirectory();
    folder.getChildFile ("garbage.wav").replaceWithText ("this is not audio at all, not even close");
    folder.getChildFile ("empty.wav").create();

    struct Case
    {
        const char* input;
        ConversionOutcome expected;
    };

    const Case cases[] = {
        { "wave.mp3", ConversionOutcome::written },
        { "UPPER.WAV", ConversionOutcome::written },
        { "unknown.xyz", ConversionOutcome::written },
        { "noextension", ConversionOutcome::written },
        { "missing.wav", ConversionOutcome::noSuchFile },
        { "folder.wav", ConversionOutcome::notRegularFile },
        { "garbage.wav", ConversionOutcome::notAudioFormat },
        { "empty.wav", ConversionOutcome::notAudioFormat },
    };

    for (const auto& c : cases)
    {
        // The good inputs are 44.1 kHz mono, so asking for 22.05 kHz makes each of them need a
        // conversion instead of being left alone.
        const auto result = convert (folder.getChildFile (c.input), juce::String (c.input) + ".out.wav", 22050.0f, 16, 1);
        EXPECT_EQ (result.outcome, c.expected) << c.input;
        // A refused input gives an empty File, for which exists() is false, so one check covers
        // both endings.
        EXPECT_EQ (result.file.exists(), c.expected == ConversionOutcome::written) << c.input;
    }

    EXPECT_EQ (convertToWav (formats, {}, folder.getChildFile ("x.wav").getFullPathName(), 44100.0f, 16, 2).outcome,
               ConversionOutcome::cannotRead);
}

#if JUCE_LINUX
TEST_F (ConvertToWavTest, RefusesAFifoWithoutBlocking)
{
    const auto fifo = folder.getChildFile ("pipe.wav");
    // Opening a FIFO to read normally waits for a writer, and none ever comes here. A converter
    // that opened the path before looking at its type would hang this test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    EXPECT_EQ (convert (fifo, "out.wav", 44100.0f, 16, 2).outcome, ConversionOutcome::notRegularFile);
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}
#endif

TEST_F (ConvertToWavTest, OutputHasTheRequestedForm)
{
    const auto stereo = makeWav ("stereo.wav", TestSignals::sine (2, 4800, 1000.0, 48000.0, 0.5f), 48000.0, 24);
    const auto mono = makeWav ("mono.wav", TestSignals::sine (1, 4410, 1000.0, 44100.0, 0.5f), 44100.0, 16);

    struct Case
    {
        const juce::File& input;
        float rate;
        int bits, channels;
    };

    // No case asks for the exact form of its input, so each one must be written. Some change only
    // the width or the channels at an unchanged rate, which takes the path without resampling. The
    // lowest rate, 6 kHz, still holds the 1 kHz tone, as it can carry up to 3 kHz.
    const Case cases[] = {
        { stereo, 44100.0f, 16, 1 },
        { stereo, 22050.0f, 16, 2 },
        { stereo, 6000.0f, 8, 1 },
        { stereo, 192000.0f, 24, 2 },
        { stereo, 48000.0f, 8, 2 },
        { stereo, 11025.0f, 24, 1 },
        { mono, 44100.0f, 24, 2 },
        { mono, 96000.0f, 8, 1 },
        { mono, 32000.0f, 16, 2 },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        const auto result = convert (c.input, "out" + juce::String (index++) + ".wav", c.rate, c.bits, c.channels);
        const auto label = c.input.getFileName() + " -> " + juce::String (c.rate) + "/" + juce::String (c.bits) + "/" + juce::String (c.channels);

        ASSERT_EQ (result.outcome, ConversionOutcome::written) << label;
        const auto contents = TestSignals::read (result.file);
        const auto inputContents = TestSignals::read (c.input);
        EXPECT_EQ (contents.formatName, "WAV file") << label;
        EXPECT_EQ (contents.sampleRate, (double) c.rate) << label;
        EXPECT_EQ (contents.bitsPerSample, c.bits) << label;
        EXPECT_EQ (contents.numChannels, c.channels) << label;
        // Based on the input as read back, not on the numbers it was made with: 4800 frames at 48
        // kHz become 1102 at 11.025 kHz, from 1102.5.
        EXPECT_EQ (contents.length, computeOutputFrames (inputContents.length, inputContents.sampleRate, c.rate)) << label;

        // A 1 kHz sine at half scale must come out as one in every form.
        const auto level = TestSignals::amplitudeAt (contents.floats.getReadPointer (0), contents.floats.getNumSamples(), 1000.0, c.rate);
        // Half scale is about -6.02 dB. Eight-bit output gets a wider margin because its steps are
        // 256 times as coarse as 16-bit ones.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (0.5), c.bits == 8 ? 0.3 : 0.1) << label;
    }
}

TEST_F (ConvertToWavTest, ReadsEveryRegisteredKindOfFile)
{
    const auto buffer = TestSignals::sine (2, 44100, 1000.0, 44100.0, 0.5f);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::AudioFormat& format;
        const char* name;
        int bits;
        double levelTolerance;
    };

    // Ogg Vorbis is lossy, so its level may be further off than that of the three formats that
    // store the samples exactly or nearly so.
    const Case cases[] = {
        { wav, "in.wav", 32, 0.01 },
        { aiff, "in.aiff", 24, 0.01 },
        { flac, "in.flac", 16, 0.01 },
        { ogg, "in.ogg", 16, 0.2 },
    };

    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (TestSignals::write (c.format, input, buffer, 44100.0, c.bits, c.format.getQualityOptions().isEmpty() ? 0 : 5)) << c.name;

        const auto result = convert (input, juce::String (c.name) + ".wav", 48000.0f, 24, 2);

        ASSERT_EQ (result.outcome, ConversionOutcome::written) << c.name;
        const auto contents = TestSignals::read (result.file);
        EXPECT_EQ (contents.length, 48000) << c.name;
        // Measured on the second channel, so a decoder path that filled only the first would fail.
        const auto level = TestSignals::amplitudeAt (contents.floats.getReadPointer (1), 48000, 1000.0, 48000.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (0.5), c.levelTolerance) << c.name;
    }
}

//==============================================================================
TEST_F (ConvertToWavTest, MonoBecomesTwoEqualChannels)
{
    const auto input = makeWav ("mono.wav", TestSignals::sine (1, 10000, 441.0, 44100.0, 0.7f), 44100.0, 16);

    // The first rate is the input's own and skips resampling, the second needs it; the channels
    // must stay equal on both paths.
    for (float rate : { 44100.0f, 48000.0f })
    {
        const auto result = convert (input, "out" + juce::String (rate) + ".wav", rate, 24, 2);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        const auto contents = TestSignals::read (result.file);
        // Compares integer samples without a tolerance, so the two channels may not be rounded
        // differently from each other.
        EXPECT_EQ (contents.samples[0], contents.samples[1]) << rate;
    }
}

TEST_F (ConvertToWavTest, StereoToMonoAveragesLeftAndRight)
{
    // Left and right exactly opposite cancel.
    juce::WavAudioFormat wav;
    auto channels = TestSignals::randomIntegers (2, 20000, 24, 11);

    for (size_t i = 0; i < channels[0].size(); ++i)
    {
        // 24-bit samples run from -8388608 to 8388607, so the lowest value has no positive
        // counterpart. Raising it by one lets each sample be negated exactly.
        channels[0][i] = juce::jmax (channels[0][i], -8388607);
        channels[1][i] = -channels[0][i];
    }

    const auto opposite = folder.getChildFile ("opposite.wav");
    ASSERT_TRUE (TestSignals::writeIntegers (wav, opposite, channels, 48000.0, 24));

    for (float rate : { 48000.0f, 44100.0f })
    {
        const auto result = convert (opposite, "silent" + juce::String (rate) + ".wav", rate, 24, 1);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        const auto contents = TestSignals::read (result.file);
        // Exactly zero, not just quiet: the sum of each pair is zero, so whatever remained would
        // come from the mixing, the resampling or the change of width.
        EXPECT_EQ (contents.floats.getMagnitude (0, 0, contents.floats.getNumSamples()), 0.0f) << rate;
    }

    // Different levels left and right: the mono result sits in between.
    auto unequal = TestSignals::sine (2, 48000, 1000.0, 48000.0, 0.8f);
    // Brings the right channel from 0.8 down to 0.2, so the mean is (0.8 + 0.2) / 2 = 0.5. Adding
    // without halving would give 1.0, and taking the left channel alone 0.8.
    unequal.applyGain (1, 0, 48000, 0.25f);
    const auto result = convert (makeWav ("unequal.wav", unequal, 48000.0, 24), "mean.wav", 48000.0f, 24, 1);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    const auto contents = TestSignals::read (result.file);
    EXPECT_NEAR (TestSignals::amplitudeAt (contents.floats.getReadPointer (0), 48000, 1000.0, 48000.0), 0.5, 0.001);
}

//==============================================================================
TEST_F (ConvertToWavTest, ResamplingKeepsFrequencyLevelAndTiming)
{
    struct Case
    {
        double inputRate;
        float outputRate;
        double frequency;
    };

    // Each frequency lies below half of both rates, so the tone must survive: 10 kHz at 22.05 kHz
    // is the closest, with a limit of 11.025 kHz.
    const Case cases[] = {
        { 48000, 44100, 1000 },
        { 44100, 96000, 5000 },
        { 48000, 8000, 1000 },
        { 22050, 44100, 10000 },
    };

    for (const auto& c : cases)
    {
        // As many frames as the rate, so each input lasts one second.
        const auto inputFrames = (int) c.inputRate;
        const auto input = makeWav ("in.wav", TestSignals::sine (1, inputFrames, c.frequency, c.inputRate, 0.5f), c.inputRate, 24);
        const auto name = "out" + juce::String (c.outputRate) + ".wav";
        const auto result = convert (input, name, c.outputRate, 24, 1);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        const auto contents = TestSignals::read (result.file);
        const auto* samples = contents.floats.getReadPointer (0);
        const auto numFrames = contents.floats.getNumSamples();
        const auto label = juce::String (c.inputRate) + " -> " + juce::String (c.outputRate);

        const auto level = TestSignals::amplitudeAt (samples, numFrames, c.frequency, c.outputRate);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level), juce::Decibels::gainToDecibels (0.5), 0.1) << label;
        // A tone 2 % higher must be nearly absent, 1020 Hz for the 1 kHz cases: this shows that
        // the level above belongs to that frequency and isn't spread around it.
        EXPECT_LT (TestSignals::amplitudeAt (samples, numFrames, c.frequency * 1.02, c.outputRate), 0.01) << label;

        // Away from the edges the output is the same sine at the new rate:
        // nothing was shifted by the filter's delay.
        double worst = 0;

        for (int i = numFrames / 4; i < numFrames * 3 / 4; ++i)
            worst = std::max (worst, std::abs (samples[i] - 0.5 * std::sin (juce::MathConstants<double>::twoPi * c.frequency * i / c.outputRate)));

        // A small shift is enough to fail: one frame of delay at 1 kHz and 44.1 kHz would give an
        // error of about 0.07, some 700 times this limit.
        EXPECT_LT (worst, 1.0e-4) << label;
        // Needed because two cases convert to 44.1 kHz and so share an output name; the second
        // would be refused if the first file were still there.
        result.file.deleteFile();
    }
}

TEST_F (ConvertToWavTest, SixteenBitOutputHasNoDcOffset)
{
    // Silence, and a level between two 16-bit steps, from a float source:
    // the mean of the output must be the input's, not rounded or truncated.
    const double between = 1000.3 / 32768.0;

    struct Case
    {
        float value;
        float outputRate;
    };

    // The level lies 0.3 of a step above 1000, so no single 16-bit value can stand for it, and the
    // samples have to vary for their mean to come out right. The negative level tells rounding
    // towards zero from rounding down, which err in opposite directions there.
    const Case cases[] = {
        { 0.0f, 44100.0f },
        { 0.0f, 48000.0f },
        { (float) between, 44100.0f },
        { (float) between, 48000.0f },
        { (float) -between, 48000.0f },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        // Written with 32 bits, so that the fraction of a 16-bit step survives in the input.
        const auto input = makeWav ("dc" + juce::String (index) + ".wav", TestSignals::constant (1, 88200, c.value), 44100.0, 32);
        const auto result = convert (input, "out" + juce::String (index++) + ".wav", c.outputRate, 16, 1);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        const auto contents = TestSignals::read (result.file);
        const auto& samples = contents.samples[0];

        // Leave the resampler's start and end transients out.
        const auto begin = samples.begin() + 4000, end = samples.end() - 4000;
        const auto mean = std::accumulate (begin, end, 0.0) / (double) (end - begin);
        // Counted in 16-bit steps. An output stuck at 1000 would be 0.3 off and fail, while the
        // 80000 or more samples averaged let the mean come this close.
        EXPECT_NEAR (mean, c.value * 32768.0, 0.02) << c.value << " -> " << c.outputRate;
    }
}

TEST_F (ConvertToWavTest, LosslessConversionsAreBitExact)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;

    struct Case
    {
        juce::AudioFormat& format;
        const char* name;
        int inputBits, inputChannels;
        int outputBits, outputChannels;
    };

    // The rate stays at 44.1 kHz and neither the width nor the channel count shrinks, so nothing
    // has to be rounded or mixed. The FLAC and AIFF inputs whose numbers match the target are
    // still converted, because they aren't WAV files.
    const Case cases[] = {
        { wav, "a.wav", 16, 2, 24, 2 },
        { wav, "b.wav", 8, 1, 16, 2 },
        { wav, "c.wav", 24, 1, 24, 2 },
        { flac, "d.flac", 16, 2, 16, 2 },
        { flac, "e.flac", 24, 1, 24, 1 },
        { aiff, "f.aiff", 16, 1, 16, 1 },
    };

    for (const auto& c : cases)
    {
        const auto channels = TestSignals::randomIntegers (c.inputChannels, 20000, c.inputBits, 7);
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (TestSignals::writeIntegers (c.format, input, channels, 44100.0, c.inputBits)) << c.name;

        const auto result = convert (input, juce::String (c.name) + ".wav", 44100.0f, c.outputBits, c.outputChannels);
        ASSERT_EQ (result.outcome, ConversionOutcome::written) << c.name;

        const auto contents = TestSignals::read (result.file);
        // Never negative in these cases. From 8 to 16 bits it is 8, so a sample of -3 is expected
        // as -3 * 256 = -768.
        const auto shift = c.outputBits - c.inputBits;

        for (int ch = 0; ch < c.outputChannels; ++ch)
        {
            // A mono input has only channel 0, so both output channels are compared with it. This
            // is a copy, which leaves the source values unscaled for the next channel.
            auto expected = channels[(size_t) juce::jmin (ch, c.inputChannels - 1)];

            for (auto& value : expected)
                value *= (1 << shift);

            // Comparing the vectors checks their lengths as well as each sample, so a lost or
            // added frame fails too.
            EXPECT_EQ (contents.samples[(size_t) ch], expected) << c.name << " channel " << ch;
        }
    }
}
