// Tracker modules from ModuleFiles: ProTracker (MOD), Scream Tracker 3,
// FastTracker 2 (XM) and Impulse Tracker, each with one looped sine
// sample and one pattern of four notes, played through FFmpeg's
// libopenmpt demuxer. A module declares no length: it lasts until its song
// ends, which a jump back to its start must not put off for ever. ffmpeg's
// own decode of the same file says how long that is.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "ModuleFiles.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace EncodedInputs;

namespace
{
constexpr int lastRow = 15; // where the song ends, or jumps back to its start

/** Four notes (C, D, E, F) on rows 0, 4, 8 and 12 of one pattern at speed
    6, tempo 125, of eight periods of a sine in 256 frames of 8 bits; row 15
    breaks to the next pattern (the song's end) or, with `jumpBack`, jumps
    to the song's first position. */
ModuleFiles::Song tune (bool jumpBack)
{
    ModuleFiles::Song song;
    song.sampleFrames = 256;
    song.sampleCycles = 8;
    song.peak = 100.0 / 127.0;
    song.sixteenBit = false;
    song.sampleRate = 8363;
    song.notes = { 0, 2, 4, 5 };
    song.rowsPerNote = 4;
    song.speed = 6;
    song.tempo = 125;
    song.numChannels = 4;
    song.ending = jumpBack ? ModuleFiles::Ending::jumpsBack : ModuleFiles::Ending::breaks;
    song.lastRow = lastRow;
    return song;
}

juce::MemoryBlock writeMod (bool jumpBack) { return ModuleFiles::mod (tune (jumpBack)); }
juce::MemoryBlock writeS3m (bool jumpBack) { return ModuleFiles::s3m (tune (jumpBack)); }
juce::MemoryBlock writeXm (bool jumpBack) { return ModuleFiles::xm (tune (jumpBack)); }
juce::MemoryBlock writeIt (bool jumpBack) { return ModuleFiles::it (tune (jumpBack)); }

struct Module
{
    const char* name;
    juce::MemoryBlock bytes;
};

class ModuleInputTest : public testing::Test
{
protected:
    ModuleInputTest() { registerAudioFormats (formats); }

    juce::File write (const Module& module)
    {
        const auto file = folder.getChildFile (module.name);
        EXPECT_TRUE (TestSignals::saveBytes (file, module.bytes.getData(), module.bytes.getSize()));
        return file;
    }

    /** The frames ffmpeg decodes the file to, at libopenmpt's own rate. */
    static juce::int64 framesFfmpegDecodes (const juce::File& input)
    {
        const auto raw = input.getSiblingFile (input.getFileName() + ".raw");
        juce::String messages;
        EXPECT_TRUE (runFfmpeg ({ "-i", input.getFullPathName(), "-f", "s16le", "-c:a", "pcm_s16le", "-ac", "2", "-ar", "48000", raw.getFullPathName() }, &messages)) << messages;
        return raw.getSize() / 4;
    }

    ConversionResult convert (const juce::File& input, int rate, int bits, int channels)
    {
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_" + juce::String (rate) + "_" + juce::String (channels) + ".wav");
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, bits, channels);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

//==============================================================================
TEST_F (ModuleInputTest, EachModuleIsPlayedToItsSongsEndAsFfmpegDecodesIt)
{
    const Module modules[] = {
        { "tune.mod", writeMod (false) },
        { "tune.s3m", writeS3m (false) },
        { "tune.xm", writeXm (false) },
        { "tune.it", writeIt (false) },
        // A jump back to the start would play for ever: the song ends
        // where it would begin again.
        { "loops.mod", writeMod (true) },
        { "loops.s3m", writeS3m (true) },
        { "loops.xm", writeXm (true) },
        { "loops.it", writeIt (true) },
    };

    // Sixteen rows at speed 6, tempo 125: 1.92 s of song.
    constexpr int songFrames = 16 * 6 * 48000 / 50;

    for (const auto& module : modules)
    {
        SCOPED_TRACE (module.name);
        const auto input = write (module);
        const auto expected = framesFfmpegDecodes (input);
        ASSERT_GE (expected, songFrames);
        ASSERT_LT (expected, songFrames + 48000);

        struct Target
        {
            int rate, channels;
        };

        for (const auto target : { Target { 48000, 2 }, Target { 44100, 1 } })
        {
            SCOPED_TRACE (target.rate);
            const auto result = convert (input, target.rate, 16, target.channels);
            ASSERT_EQ (result.outcome, ConversionOutcome::written);

            const auto contents = TestSignals::read (result.file);
            EXPECT_EQ (contents.sampleRate, target.rate);
            EXPECT_EQ (contents.numChannels, target.channels);
            EXPECT_NEAR ((double) contents.length, (double) computeOutputFrames (expected, 48000, target.rate), 1.0);

            // The notes sound: the first half second is far from silence.
            EXPECT_GT (toDecibels (rms (contents.floats.getReadPointer (0), target.rate / 2)), -40.0);
        }
    }
}

TEST_F (ModuleInputTest, AModuleTooLargeToHoldIsRefusedUnread)
{
    // libopenmpt holds a module whole in memory: past 64 MiB a file is no
    // module to read, whatever follows its song (here, a hole of zeros).
    struct Case
    {
        const char* name;
        juce::int64 size;
        ConversionOutcome expected;
    };

    const Case cases[] = {
        { "padded.mod", 1 << 20, ConversionOutcome::written },
        { "huge.mod", ((juce::int64) 64 << 20) + 1, ConversionOutcome::notAudioFormat },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = write ({ c.name, writeMod (false) });
        ASSERT_EQ (::truncate (input.getFullPathName().toRawUTF8(), (off_t) c.size), 0);
        EXPECT_EQ (convert (input, 44100, 16, 2).outcome, c.expected);
    }
}

TEST_F (ModuleInputTest, TheContentDecidesAmongModulesAndAgainstOtherFormats)
{
    // libopenmpt knows each kind by its content: a MOD named .xm is still
    // a module, text is none, and a WAV named .mod is a WAV.
    juce::MemoryOutputStream wav;
    {
        const auto file = folder.getChildFile ("tone.wav");
        ASSERT_TRUE (TestSignals::writeWav (file, TestSignals::sine (2, 48000, 1000.0, 48000.0, 0.5f), 48000.0, 16));
        wav << TestSignals::loadBytes (file);
    }

    const juce::String text ("These are notes about a song, not the song itself.\n");

    struct Case
    {
        Module module;
        ConversionOutcome expected;
    };

    const Case cases[] = {
        { { "mod-named.xm", writeMod (false) }, ConversionOutcome::written },
        { { "s3m-named.it", writeS3m (false) }, ConversionOutcome::written },
        { { "notes.mod", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) }, ConversionOutcome::notAudioFormat },
        { { "wav-named.s3m", wav.getMemoryBlock() }, ConversionOutcome::written },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module.name);
        EXPECT_EQ (convert (write (c.module), 44100, 16, 2).outcome, c.expected);
    }
}
