// Tracker modules, written here byte by byte: ProTracker (MOD), Scream
// Tracker 3, FastTracker 2 (XM) and Impulse Tracker, each with one looped
// sine sample and one pattern of four notes, played through FFmpeg's
// libopenmpt demuxer. A module declares no length: it lasts until its song
// ends, which a jump back to its start must not put off for ever. ffmpeg's
// own decode of the same file says how long that is.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace EncodedInputs;

namespace
{
constexpr int sampleBytes = 256;
constexpr int notesPerPattern = 4;
constexpr int lastRow = 15; // where the song ends, or jumps back to its start

/** Eight periods of a sine, signed 8-bit (or unsigned, offset by 128). */
juce::MemoryBlock makeSineSample (bool isSigned)
{
    juce::MemoryBlock sample ((size_t) sampleBytes);

    for (int i = 0; i < sampleBytes; ++i)
    {
        const auto value = juce::roundToInt (100.0 * std::sin (juce::MathConstants<double>::twoPi * i / 32.0));
        sample[(size_t) i] = (char) (isSigned ? value : value + 128);
    }

    return sample;
}

/** ProTracker, 4 channels ("M.K."): 31 sample headers, a song of one
    pattern, the pattern (64 rows of 4 channels of 4 bytes), the sample.
    Notes on rows 0, 4, 8 and 12; row 15 breaks to the next pattern (the
    song's end) or, with `jumpBack`, jumps to its first position. */
juce::MemoryBlock writeMod (bool jumpBack)
{
    juce::MemoryOutputStream out;
    out.write ("sondrel test", 12);
    out.writeRepeatedByte (0, 8);

    // Sample 1: its length, volume and loop (the whole sample) in words.
    out.write ("sine", 4);
    out.writeRepeatedByte (0, 18);
    out.writeShortBigEndian (sampleBytes / 2);
    out.writeByte (0); // finetune
    out.writeByte (64); // volume
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (sampleBytes / 2);

    for (int i = 1; i < 31; ++i)
    {
        out.writeRepeatedByte (0, 22 + 2 + 1 + 1 + 2);
        out.writeShortBigEndian (1); // no loop
    }

    out.writeByte (1); // positions in the song
    out.writeByte (127);
    out.writeRepeatedByte (0, 128); // every position plays pattern 0
    out.write ("M.K.", 4);

    uint8_t pattern[64 * 4 * 4] = {};
    const int periods[notesPerPattern] = { 428, 381, 339, 320 }; // C, D, E, F

    for (int n = 0; n < notesPerPattern; ++n)
    {
        auto* note = pattern + n * 4 * 16; // row 4n, channel 0
        note[0] = (uint8_t) (periods[n] >> 8); // sample 1's high nibble is 0
        note[1] = (uint8_t) (periods[n] & 0xff);
        note[2] = 1 << 4; // sample 1, no effect
    }

    auto* end = pattern + lastRow * 16 + 4; // row 15, channel 1
    end[2] = jumpBack ? 0x0b : 0x0d; // position jump to 0, or pattern break
    out.write (pattern, sizeof (pattern));
    out << makeSineSample (true);
    return out.getMemoryBlock();
}

/** Scream Tracker 3: header, order list, parapointers (offsets / 16) to
    one instrument and one packed pattern, then the sample, unsigned. The
    same notes as writeMod's, with B00 (jump) or C00 (break) on row 15. */
juce::MemoryBlock writeS3m (bool jumpBack)
{
    constexpr int instrumentAt = 0x70, patternAt = 0xc0, sampleAt = 0x200;

    juce::MemoryOutputStream out;
    out.write ("sondrel test", 12);
    out.writeRepeatedByte (0, 16);
    out.writeByte (0x1a);
    out.writeByte (16); // a module
    out.writeShort (0);
    out.writeShort (2); // orders: pattern 0, end
    out.writeShort (1); // instruments
    out.writeShort (1); // patterns
    out.writeShort (0); // flags
    out.writeShort (0x1320); // tracker version
    out.writeShort (2); // unsigned samples
    out.write ("SCRM", 4);
    out.writeByte (64); // global volume
    out.writeByte (6); // speed
    out.writeByte (125); // tempo
    out.writeByte ((char) 0xb0); // stereo, master volume 48
    out.writeByte (16);
    out.writeByte (0); // no panning table
    out.writeRepeatedByte (0, 8);
    out.writeShort (0);

    const uint8_t channels[32] = { 0, 8, 1, 9, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 };
    out.write (channels, sizeof (channels));
    out.writeByte (0);
    out.writeByte ((char) 255);
    out.writeShort (instrumentAt / 16);
    out.writeShort (patternAt / 16);
    out.writeRepeatedByte (0, (size_t) (instrumentAt - (int) out.getPosition()));

    // The instrument: a sample, its data's parapointer, length, loop.
    out.writeByte (1);
    out.writeRepeatedByte (0, 12);
    out.writeByte (0);
    out.writeShort (sampleAt / 16);
    out.writeInt (sampleBytes);
    out.writeInt (0);
    out.writeInt (sampleBytes);
    out.writeByte (64); // volume
    out.writeByte (0);
    out.writeByte (0); // not packed
    out.writeByte (1); // looped
    out.writeInt (8363);
    out.writeRepeatedByte (0, 12);
    out.write ("sine", 4);
    out.writeRepeatedByte (0, 24);
    out.write ("SCRS", 4);
    out.writeRepeatedByte (0, (size_t) (patternAt - (int) out.getPosition()));

    // The pattern, packed: per row its events (what, then the parts it
    // says follow), then 0.
    juce::MemoryOutputStream rows;
    const uint8_t notes[notesPerPattern] = { 0x40, 0x42, 0x44, 0x45 }; // C-4, D-4, E-4, F-4

    for (int row = 0; row < 64; ++row)
    {
        if (row % 4 == 0 && row / 4 < notesPerPattern)
        {
            rows.writeByte (32); // channel 0: note and instrument
            rows.writeByte ((char) notes[row / 4]);
            rows.writeByte (1);
        }

        if (row == lastRow)
        {
            rows.writeByte ((char) (128 | 1)); // channel 1: command
            rows.writeByte (jumpBack ? 2 : 3); // B, or C
            rows.writeByte (0);
        }

        rows.writeByte (0);
    }

    out.writeShort ((short) (rows.getDataSize() + 2));
    out << rows.getMemoryBlock();
    out.writeRepeatedByte (0, (size_t) (sampleAt - (int) out.getPosition()));
    out << makeSineSample (false);
    return out.getMemoryBlock();
}

/** FastTracker 2 (XM 1.04): header and song, one pattern packed (a byte
    of flags, then the parts it names), one instrument with one sample,
    8-bit and delta-coded. The same notes, with Bxx (jump) or Dxx (break)
    on row 15. */
juce::MemoryBlock writeXm (bool jumpBack)
{
    constexpr int numChannels = 4;

    juce::MemoryOutputStream out;
    out.write ("Extended Module: ", 17);
    out.write ("sondrel test", 12);
    out.writeRepeatedByte (0, 8);
    out.writeByte (0x1a);
    out.writeRepeatedByte (' ', 20); // tracker name
    out.writeShort (0x0104);
    out.writeInt (276); // header size, from here on
    out.writeShort (1); // song length
    out.writeShort (0); // restart position
    out.writeShort (numChannels);
    out.writeShort (1); // patterns
    out.writeShort (1); // instruments
    out.writeShort (1); // linear frequencies
    out.writeShort (6); // speed
    out.writeShort (125); // tempo
    out.writeRepeatedByte (0, 256); // every position plays pattern 0

    juce::MemoryOutputStream rows;
    const uint8_t notes[notesPerPattern] = { 49, 51, 53, 54 }; // C-4, D-4, E-4, F-4

    for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (channel == 0 && row % 4 == 0 && row / 4 < notesPerPattern)
            {
                rows.writeByte ((char) (0x80 | 1 | 2)); // note, instrument
                rows.writeByte ((char) notes[row / 4]);
                rows.writeByte (1);
            }
            else if (channel == 1 && row == lastRow)
            {
                rows.writeByte ((char) (0x80 | 8)); // effect, its parameter 0
                rows.writeByte (jumpBack ? 0x0b : 0x0d);
            }
            else
            {
                rows.writeByte ((char) 0x80);
            }
        }

    out.writeInt (9); // pattern header size
    out.writeByte (0);
    out.writeShort (64);
    out.writeShort ((short) rows.getDataSize());
    out << rows.getMemoryBlock();

    // The instrument: its header (every note to sample 0, no envelopes),
    // then the sample's, then the sample.
    constexpr int instrumentHeaderBytes = 263;
    const auto instrumentStart = out.getPosition();
    out.writeInt (instrumentHeaderBytes);
    out.write ("sine", 4);
    out.writeRepeatedByte (0, 18);
    out.writeByte (0);
    out.writeShort (1); // samples
    out.writeInt (40); // sample header size
    out.writeRepeatedByte (0, (size_t) instrumentHeaderBytes - (size_t) (out.getPosition() - instrumentStart));

    out.writeInt (sampleBytes);
    out.writeInt (0); // loop start
    out.writeInt (sampleBytes); // loop length
    out.writeByte (64); // volume
    out.writeByte (0); // finetune
    out.writeByte (1); // forward loop, 8-bit
    out.writeByte ((char) 128); // panning
    out.writeByte (0); // relative note
    out.writeByte (0);
    out.write ("sine", 4);
    out.writeRepeatedByte (0, 18);

    const auto sample = makeSineSample (true);
    int8_t previous = 0;

    for (size_t i = 0; i < sample.getSize(); ++i)
    {
        const auto value = (int8_t) sample[i];
        out.writeByte ((char) (int8_t) (value - previous));
        previous = value;
    }

    return out.getMemoryBlock();
}

/** Impulse Tracker, in sample mode: header, order list, offsets of one
    sample header and one packed pattern (a channel byte, a mask of the
    parts that follow), then the sample, signed. The same notes, with B00
    (jump) or C00 (break) on row 15. */
juce::MemoryBlock writeIt (bool jumpBack)
{
    constexpr int sampleHeaderAt = 0xd0, patternAt = 0x120, sampleAt = 0x200;

    juce::MemoryOutputStream out;
    out.write ("IMPM", 4);
    out.write ("sondrel test", 12);
    out.writeRepeatedByte (0, 14);
    out.writeShort (0x1004);
    out.writeShort (2); // orders: pattern 0, end
    out.writeShort (0); // instruments
    out.writeShort (1); // samples
    out.writeShort (1); // patterns
    out.writeShort (0x0214); // made with
    out.writeShort (0x0200); // compatible with
    out.writeShort (1); // stereo, samples without instruments
    out.writeShort (0);
    out.writeByte ((char) 128); // global volume
    out.writeByte (48); // mix volume
    out.writeByte (6); // speed
    out.writeByte (125); // tempo
    out.writeByte ((char) 128); // separation
    out.writeByte (0);
    out.writeShort (0); // no message
    out.writeInt (0);
    out.writeInt (0);

    for (int channel = 0; channel < 64; ++channel)
        out.writeByte ((char) (channel < 4 ? 32 : 32 + 128)); // centre; the rest off

    out.writeRepeatedByte (64, 64); // channel volumes
    out.writeByte (0);
    out.writeByte ((char) 255);
    out.writeInt (sampleHeaderAt);
    out.writeInt (patternAt);
    out.writeRepeatedByte (0, (size_t) (sampleHeaderAt - (int) out.getPosition()));

    out.write ("IMPS", 4);
    out.writeRepeatedByte (0, 12);
    out.writeByte (0);
    out.writeByte (64); // global volume
    out.writeByte (1 | 16); // a sample, looped, 8-bit
    out.writeByte (64); // volume
    out.write ("sine", 4);
    out.writeRepeatedByte (0, 22);
    out.writeByte (1); // signed
    out.writeByte (0);
    out.writeInt (sampleBytes);
    out.writeInt (0); // loop start
    out.writeInt (sampleBytes); // loop end
    out.writeInt (8363);
    out.writeInt (0);
    out.writeInt (0);
    out.writeInt (sampleAt);
    out.writeInt (0); // no vibrato
    out.writeRepeatedByte (0, (size_t) (patternAt - (int) out.getPosition()));

    juce::MemoryOutputStream rows;
    const uint8_t notes[notesPerPattern] = { 60, 62, 64, 65 }; // C-5, D-5, E-5, F-5

    for (int row = 0; row < 64; ++row)
    {
        if (row % 4 == 0 && row / 4 < notesPerPattern)
        {
            rows.writeByte ((char) (128 | 1)); // channel 0, a mask follows
            rows.writeByte (1 | 2); // note, sample
            rows.writeByte ((char) notes[row / 4]);
            rows.writeByte (1);
        }

        if (row == lastRow)
        {
            rows.writeByte ((char) (128 | 2)); // channel 1
            rows.writeByte (8); // command
            rows.writeByte (jumpBack ? 2 : 3); // B, or C
            rows.writeByte (0);
        }

        rows.writeByte (0);
    }

    out.writeShort ((short) rows.getDataSize());
    out.writeShort (64);
    out.writeInt (0);
    out << rows.getMemoryBlock();
    out.writeRepeatedByte (0, (size_t) (sampleAt - (int) out.getPosition()));
    out << makeSineSample (true);
    return out.getMemoryBlock();
}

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
