// Speech, old and less common formats as the tools users have write them:
// each file is made from a tone by sox, speexenc, mpcenc or ffmpeg, then
// converted at its own rate and held against what ffmpeg decodes of it.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace EncodedInputs;

namespace
{
constexpr float level = 0.5f;
constexpr double toneFrequency = 440.0;

enum class Writer
{
    sox,
    speexenc,
    mpcenc,
    ffmpeg
};

struct Shape
{
    const char* name; // the input's file name
    Writer writer;
    const char* options; // the writer's output options
    int rate, channels;
    bool exactLength; // the container states the length: ffmpeg's frames, to the frame
    int lengthSlack; // else how far from ffmpeg's count the converter may end
    double levelToleranceDb; // what the codec does to a tone's level
    double noiseFloorDb; // how far below the tone what is not the tone stays
};

/** Runs a program found on PATH with an argument vector; false (with its
    messages) if it is missing or fails. */
bool run (const juce::StringArray& command, juce::String& messages)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return false;

    messages = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return process.getExitCode() == 0;
}

bool isOnPath (const char* program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

const char* programOf (Writer writer)
{
    switch (writer)
    {
        case Writer::sox:
            return "sox";
        case Writer::speexenc:
            return "speexenc";
        case Writer::mpcenc:
            return "mpcenc";
        case Writer::ffmpeg:
            return "ffmpeg";
    }

    return "";
}

/** The frames ffmpeg's own decoding gives, at the file's channels. */
juce::int64 framesFfmpegDecodes (const juce::File& input, int channels)
{
    const auto raw = input.getSiblingFile (input.getFileName() + ".raw");
    juce::String messages;
    // Some demuxers end every file on an error; what was decoded counts.
    runFfmpeg ({ "-i", input.getFullPathName(), "-f", "s16le", "-c:a", "pcm_s16le", raw.getFullPathName() }, &messages);
    return raw.getSize() / (2 * channels);
}

class OldFormatTest : public testing::Test
{
protected:
    OldFormatTest() { registerAudioFormats (formats); }

    /** A tone of ~1.5 s (or `seconds`) in the plainest 16-bit WAV (a format
        chunk, then the data), as every writer here reads it. */
    juce::File makeSource (int rate, int channels, int seconds = 0)
    {
        const auto numFrames = (seconds > 0 ? rate * seconds : rate * 3 / 2) + 37;
        const auto file = folder.getChildFile ("source_" + juce::String (rate) + "_" + juce::String (channels) + "_" + juce::String (numFrames) + ".wav");

        if (file.existsAsFile())
            return file;

        const auto tone = TestSignals::sine (channels, numFrames, toneFrequency, rate, level);
        const auto dataBytes = tone.getNumSamples() * channels * 2;

        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort ((short) channels);
        out.writeInt (rate);
        out.writeInt (rate * channels * 2);
        out.writeShort ((short) (channels * 2));
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (dataBytes);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < channels; ++ch)
                out.writeShort ((short) juce::roundToInt (tone.getSample (ch, i) * 32767.0f));

        EXPECT_TRUE (TestSignals::saveBytes (file, out.getData(), out.getDataSize()));
        return file;
    }

    /** Writes `output` from the shape's source with its writer. */
    void write (const Shape& shape, const juce::File& output)
    {
        const auto source = makeSource (shape.rate, shape.channels).getFullPathName();
        juce::StringArray options;
        options.addTokens (shape.options, " ", "");
        options.removeEmptyStrings();

        juce::StringArray command { programOf (shape.writer) };

        switch (shape.writer)
        {
            case Writer::sox:
                command.addArray ({ "-q", source });
                command.addArray (options);
                break;
            case Writer::speexenc:
                command.addArray ({ "--quiet", source });
                break;
            case Writer::mpcenc:
                command.addArray ({ "--silent", source });
                break;
            case Writer::ffmpeg:
                command.addArray ({ "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", source });
                command.addArray (options);
                break;
        }

        command.add (output.getFullPathName());
        juce::String messages;
        ASSERT_TRUE (run (command, messages)) << command.joinIntoString (" ") << ": " << messages;
    }

    ConversionResult convert (const juce::File& input, int rate, int channels, int bits = 24)
    {
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, bits, channels);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};

/** Checks a converted tone: written at its rate and channels, its level
    and frequency kept, its length ffmpeg's. */
void expectTone (const ConversionResult& result, const Shape& shape, juce::int64 ffmpegFrames)
{
    ASSERT_EQ (result.outcome, ConversionOutcome::written);

    const auto contents = TestSignals::read (result.file);
    ASSERT_GT (contents.length, shape.rate);
    EXPECT_EQ (contents.sampleRate, shape.rate);
    EXPECT_EQ (contents.numChannels, shape.channels);

    ASSERT_GT (ffmpegFrames, 0);

    if (shape.exactLength)
        EXPECT_EQ (contents.length, ffmpegFrames);
    else
        EXPECT_NEAR ((double) contents.length, (double) ffmpegFrames, shape.lengthSlack);

    // Half a second from the middle, past any codec's start-up.
    const auto start = shape.rate / 2;
    const auto span = shape.rate / 2;

    for (int ch = 0; ch < shape.channels; ++ch)
    {
        const auto* samples = contents.floats.getReadPointer (ch) + start;
        const auto amplitude = TestSignals::amplitudeAt (samples, span, toneFrequency, shape.rate);
        EXPECT_NEAR (toDecibels (amplitude / level), 0.0, shape.levelToleranceDb) << "channel " << ch;

        // What is left once the tone is taken away: the codec's noise,
        // never a tone moved to another frequency or noise for the tone.
        const auto total = rms (samples, span);
        const auto tone = amplitude / std::sqrt (2.0);
        const auto rest = std::sqrt (juce::jmax (0.0, total * total - tone * tone));
        EXPECT_LT (toDecibels (rest / tone), -shape.noiseFloorDb) << "channel " << ch;
    }
}
} // namespace

//==============================================================================
TEST_F (OldFormatTest, EachFormatConvertsWithTheToneAndTheLengthFfmpegDecodes)
{
    using W = Writer;

    const Shape shapes[] = {
        // Phones: AMR-NB keeps a tone's pitch, not its level to the decibel.
        // An Ogg Speex file ends where its last granule says, inside the
        // last frame, which ffmpeg decodes whole.
        { "phone.amr", W::sox, "-t amr-nb", 8000, 1, false, 0, 2.0, 10.0 },
        { "wideband.spx", W::speexenc, "", 16000, 1, false, 320, 1.0, 20.0 },
        { "narrowband.spx", W::speexenc, "", 8000, 1, false, 160, 1.0, 20.0 },
        { "speech.sph", W::sox, "-t sph", 16000, 1, true, 0, 0.1, 60.0 },
        { "speech.nist", W::sox, "-t nist", 8000, 2, true, 0, 0.1, 60.0 },
        { "mulaw.sph", W::sox, "-t sph -e u-law", 8000, 1, true, 0, 0.3, 30.0 },
        { "creative.voc", W::sox, "-t voc", 22050, 1, false, 0, 0.1, 60.0 },
        { "unsigned8.voc", W::sox, "-t voc -b 8 -e unsigned", 8000, 1, false, 0, 0.3, 30.0 },
        { "berkeley.sf", W::sox, "-t ircam", 22050, 2, false, 0, 0.1, 60.0 },
        { "carl.ircam", W::sox, "-t ircam -e floating-point", 44100, 1, false, 0, 0.1, 60.0 },
        { "audio.avr", W::sox, "-t avr", 22050, 2, false, 0, 0.1, 60.0 },
        { "modem.pvf", W::sox, "-t pvf", 8000, 1, false, 0, 0.1, 60.0 },
        { "amiga.8svx", W::sox, "-t 8svx", 16000, 1, false, 0, 0.3, 30.0 },
        { "amiga.iff", W::sox, "-t 8svx", 22050, 2, false, 0, 0.3, 30.0 },
        { "sampler.sds", W::sox, "-t sds", 22050, 1, false, 0, 0.1, 60.0 },
        // Other codecs.
        { "musepack.mpc", W::mpcenc, "", 44100, 2, false, 0, 0.5, 35.0 },
        { "coherent.dts", W::ffmpeg, "-c:a dca -strict -2", 48000, 2, false, 0, 0.5, 40.0 },
        { "lossless.thd", W::ffmpeg, "-c:a truehd -strict -2", 48000, 2, false, 0, 0.1, 60.0 },
        { "meridian.mlp", W::ffmpeg, "-c:a mlp -strict -2", 48000, 2, false, 0, 0.1, 60.0 },
        { "enhanced.eac3", W::ffmpeg, "-c:a eac3 -b:a 192k", 48000, 2, false, 0, 0.5, 30.0 },
        { "real.ra", W::ffmpeg, "-c:a real_144 -f rm", 8000, 1, false, 0, 1.0, 20.0 },
        { "real.rm", W::ffmpeg, "-c:a real_144", 8000, 1, false, 0, 1.0, 20.0 },
        // The edit list leaves out the AAC priming and padding ffmpeg keeps.
        { "ringtone.m4r", W::ffmpeg, "-c:a aac -b:a 128k -f ipod", 44100, 2, false, 1024, 0.5, 20.0 },
    };

    juce::StringArray missing;

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);

        if (! isOnPath (programOf (shape.writer)) || ! isOnPath ("ffmpeg"))
        {
            missing.addIfNotAlreadyThere (programOf (shape.writer));
            continue;
        }

        const auto input = folder.getChildFile (shape.name);
        write (shape, input);
        expectTone (convert (input, shape.rate, shape.channels), shape, framesFfmpegDecodes (input, shape.channels));
    }

    if (! missing.isEmpty())
        GTEST_SKIP() << "not on PATH (scripts/setup.sh installs them): " << missing.joinIntoString (", ");
}

namespace
{
enum class DtsWords
{
    littleEndian16, // the raw stream's big-endian words as the WAV's samples
    bigEndian16, // byte for byte
    littleEndian14, // 14 bits a sample, sign-extended, as DTS CDs are pressed
    iec61937 // bursts as S/PDIF carries them, ffmpeg's words as they are
};

/** A raw DTS stream as the 16-bit words of a WAV data chunk. */
juce::MemoryBlock dtsAsSamples (const juce::MemoryBlock& frames, DtsWords words)
{
    const auto* bytes = static_cast<const uint8_t*> (frames.getData());
    std::vector<uint16_t> samples;

    if (words == DtsWords::littleEndian14)
    {
        juce::uint32 pending = 0;
        int pendingBits = 0;

        for (size_t i = 0; i < frames.getSize(); ++i)
        {
            pending = (pending << 8) | bytes[i];
            pendingBits += 8;

            if (pendingBits >= 14)
            {
                pendingBits -= 14;
                const auto word = (uint16_t) ((pending >> pendingBits) & 0x3fff);
                samples.push_back ((uint16_t) ((word & 0x2000) != 0 ? word | 0xc000 : word));
            }
        }
    }
    else
    {
        const bool littleEndian = words == DtsWords::iec61937;

        for (size_t i = 0; i + 1 < frames.getSize(); i += 2)
            samples.push_back (littleEndian ? (uint16_t) ((bytes[i + 1] << 8) | bytes[i]) : (uint16_t) ((bytes[i] << 8) | bytes[i + 1]));
    }

    // Whole stereo frames.
    samples.resize (samples.size() & ~(size_t) 1);

    juce::MemoryOutputStream out;
    const auto dataBytes = (int) samples.size() * 2;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (44100);
    out.writeInt (44100 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (dataBytes);

    for (const auto sample : samples)
        if (words == DtsWords::bigEndian16)
            out.writeShortBigEndian ((short) sample);
        else
            out.writeShort ((short) sample);

    return out.getMemoryBlock();
}
} // namespace

TEST_F (OldFormatTest, DtsInsideAWavDecodesAsDtsNotAsNoise)
{
    // CD rips of DTS carry its frames as if they were 16-bit stereo PCM at
    // 44.1 kHz; read as PCM they are full-scale noise.
    if (! isOnPath ("ffmpeg"))
        GTEST_SKIP() << "needs ffmpeg (scripts/setup.sh installs it)";

    struct Case
    {
        const char* name;
        DtsWords words;
        int bitRate, seconds;
    };

    const Case cases[] = {
        { "dts-cd.wav", DtsWords::littleEndian16, 1411200, 0 },
        { "dts-be.wav", DtsWords::bigEndian16, 1411200, 0 },
        { "dts-cd-14.wav", DtsWords::littleEndian14, 1234800, 0 },
        { "dts-iec61937.wav", DtsWords::iec61937, 1411200, 0 },
        // More bytes a second than the PCM the header states: its frames
        // end before that many PCM frames would, and are whole.
        { "dts-fast.wav", DtsWords::littleEndian16, 1509000, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto raw = folder.getChildFile (juce::String (c.name) + ".dts");
        const auto muxer = c.words == DtsWords::iec61937 ? " -f spdif" : " -f dts";
        encode (makeSource (44100, 2, c.seconds), raw, "-c:a dca -strict -2 -b:a " + juce::String (c.bitRate) + muxer);

        const auto input = folder.getChildFile (c.name);
        const auto wav = dtsAsSamples (TestSignals::loadBytes (raw), c.words);
        ASSERT_TRUE (TestSignals::saveBytes (input, wav.getData(), wav.getSize()));

        const Shape shape { c.name, Writer::ffmpeg, "", 44100, 2, false, 0, 0.5, 40.0 };
        const auto ffmpegFrames = framesFfmpegDecodes (input, 2);
        expectTone (convert (input, 44100, 2), shape, ffmpegFrames);

        // Its header's form is not its audio's: never taken for a file
        // that needs no conversion.
        expectTone (convert (input, 44100, 2, 16), shape, ffmpegFrames);
    }
}

TEST_F (OldFormatTest, AFileCutShortOfWhereItSaysItEndsIsDamaged)
{
    // Each cut keeps 8192 bytes of samples, whole samples and whole packets
    // of FFmpeg's, which decode without an error: only what the file states
    // tells that audio is missing. NIST SPHERE counts its samples, a VOC
    // block and an 8SVX BODY chunk their bytes; IRCAM states nothing, so a
    // cut one is what is left of it.
    if (! isOnPath ("sox"))
        GTEST_SKIP() << "needs sox (scripts/setup.sh installs it)";

    struct Case
    {
        const char* name;
        const char* options;
        const char* samplesAfter; // what the samples follow, or nullptr
        size_t samplesStart; // else where they start
        ConversionOutcome outcome;
    };

    const Case cases[] = {
        { "cut.sph", "-t sph", nullptr, 1024, ConversionOutcome::damagedInput },
        { "cut.voc", "-t voc", nullptr, 26 + 4 + 12, ConversionOutcome::damagedInput },
        { "cut.8svx", "-t 8svx", "BODY", 4, ConversionOutcome::damagedInput },
        { "cut.sf", "-t ircam", nullptr, 1024, ConversionOutcome::written },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Shape shape { c.name, Writer::sox, c.options, 16000, 1, true, 0, 0.1, 60.0 };
        const auto input = folder.getChildFile (c.name);
        write (shape, input);

        auto start = c.samplesStart;

        if (c.samplesAfter != nullptr)
        {
            const auto bytes = TestSignals::loadBytes (input);
            const auto* begin = static_cast<const char*> (bytes.getData());
            const auto* end = begin + bytes.getSize();
            const auto* at = std::search (begin, end, c.samplesAfter, c.samplesAfter + std::strlen (c.samplesAfter));
            ASSERT_NE (at, end);
            start += (size_t) (at - begin) + std::strlen (c.samplesAfter);
        }

        reshape (input, {}, 0, start + 8192);
        const auto result = convert (input, 16000, 1);
        EXPECT_EQ (result.outcome, c.outcome);

        if (c.outcome == ConversionOutcome::written)
            EXPECT_EQ (TestSignals::read (result.file).length, 4096);
    }
}

TEST_F (OldFormatTest, WidebandAmrConvertsAtItsRateWithEveryFrame)
{
    // No Debian tool writes AMR-WB; its storage format is simple enough to
    // write here: the magic line, then frames of a one-byte header (6.60
    // kbit/s, quality bit set) and 17 bytes of speech parameters, 20 ms each.
    constexpr int numFrames = 50;

    juce::MemoryOutputStream out;
    out.write ("#!AMR-WB\n", 9);
    juce::Random random (3);

    for (int i = 0; i < numFrames; ++i)
    {
        out.writeByte (0x04);

        for (int b = 0; b < 17; ++b)
            out.writeByte ((char) random.nextInt (256));
    }

    const auto input = folder.getChildFile ("wideband.awb");
    ASSERT_TRUE (TestSignals::saveBytes (input, out.getData(), out.getDataSize()));

    const auto result = convert (input, 16000, 1);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    const auto contents = TestSignals::read (result.file);
    EXPECT_EQ (contents.sampleRate, 16000);
    EXPECT_EQ (contents.length, numFrames * 320);
}

namespace
{
/** Bits written most significant first, as Shorten reads them. */
class BitWriter
{
public:
    void put (juce::uint32 value, int numBits)
    {
        for (int i = numBits - 1; i >= 0; --i)
            bits.push_back ((uint8_t) ((value >> i) & 1));
    }

    /** A Rice code: the quotient in unary (zeros, then a one), then the
        low `k` bits. */
    void rice (juce::uint32 value, int k)
    {
        bits.insert (bits.end(), (size_t) (value >> k), (uint8_t) 0);
        bits.push_back (1);
        put (value & ((1u << k) - 1), k);
    }

    /** A header number: its own code size first. */
    void number (juce::uint32 value, int k)
    {
        rice ((juce::uint32) k, 2);
        rice (value, k);
    }

    /** A signed residual, folded into the unsigned codes (the sign in the
        lowest bit), one bit wider. */
    void residual (int value, int k) { rice (value >= 0 ? (juce::uint32) value * 2 : (juce::uint32) (-value - 1) * 2 + 1, k + 1); }

    juce::MemoryBlock getBytes() const
    {
        juce::MemoryBlock bytes ((bits.size() + 7) / 8, true);
        auto* data = static_cast<uint8_t*> (bytes.getData());

        for (size_t i = 0; i < bits.size(); ++i)
            data[i / 8] |= (uint8_t) (bits[i] << (7 - i % 8));

        return bytes;
    }

private:
    std::vector<uint8_t> bits;
};
} // namespace

TEST_F (OldFormatTest, ShortenConvertsToTheVerySamplesItHolds)
{
    // No Debian tool writes Shorten; a lossless stream of it is simple
    // enough to write here: the header's numbers, the WAV header it keeps
    // verbatim, then blocks of first differences, Rice-coded.
    constexpr int rate = 44100, blockSize = 256, numBlocks = 120, numFrames = blockSize * numBlocks;
    std::vector<int> samples;

    for (int i = 0; i < numFrames; ++i)
        samples.push_back (juce::roundToInt (16383.0 * std::sin (juce::MathConstants<double>::twoPi * toneFrequency * i / rate)));

    juce::MemoryOutputStream wavHeader;
    wavHeader.write ("RIFF", 4);
    wavHeader.writeInt (36 + numFrames * 2);
    wavHeader.write ("WAVEfmt ", 8);
    wavHeader.writeInt (16);
    wavHeader.writeShort (1);
    wavHeader.writeShort (1);
    wavHeader.writeInt (rate);
    wavHeader.writeInt (rate * 2);
    wavHeader.writeShort (2);
    wavHeader.writeShort (16);
    wavHeader.write ("data", 4);
    wavHeader.writeInt (numFrames * 2);

    BitWriter bits;
    bits.number (5, 4); // signed 16-bit, little-endian
    bits.number (1, 0); // channels
    bits.number (blockSize, 8);
    bits.number (0, 2); // no linear prediction
    bits.number (0, 0); // no running mean
    bits.number (0, 1); // no bytes to skip
    bits.rice (9, 2); // verbatim
    bits.rice ((juce::uint32) wavHeader.getDataSize(), 5);

    for (size_t i = 0; i < wavHeader.getDataSize(); ++i)
        bits.rice (static_cast<const uint8_t*> (wavHeader.getData())[i], 8);

    constexpr int residualBits = 10;
    int previous = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        bits.rice (1, 2); // first differences
        bits.rice (residualBits, 3);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = samples[(size_t) (block * blockSize + i)];
            bits.residual (sample - previous, residualBits);
            previous = sample;
        }
    }

    bits.rice (4, 2); // the end

    juce::MemoryOutputStream file;
    file.write ("ajkg", 4);
    file.writeByte (2); // version
    file << bits.getBytes();

    const auto input = folder.getChildFile ("lossless.shn");
    ASSERT_TRUE (TestSignals::saveBytes (input, file.getData(), file.getDataSize()));

    const auto result = convert (input, rate, 1, 16);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    const auto contents = TestSignals::read (result.file);
    EXPECT_EQ (contents.sampleRate, rate);
    ASSERT_EQ (contents.length, numFrames);
    EXPECT_EQ (contents.samples[0], samples);
}
