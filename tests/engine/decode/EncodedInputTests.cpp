// Every format of the input table, as encoders write it: each file is made
// by ffmpeg from a tone that starts after a quarter second of silence, then
// converted at its own rate, so that length, start and level can be held
// against the source sample for sample.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

using namespace EncodedInputs;

namespace
{
// A linear peak amplitude, about -6 dB below full scale. Measured amplitudes are divided by it
// before they are compared, so a faithful conversion gives a ratio of 1, or 0 dB.
constexpr float level = 0.5f;
constexpr double toneFrequency = 1000.0;

// Picks the branch of expectTone that checks the length. The first two kinds also have the start
// of the tone checked; the other two are held to a range of lengths alone.
enum class Length
{
    exact, // gapless: the source's frames, from the source's first sample
    exactToMs, // gapless as far as an MP4 edit list in milliseconds can say
    longer, // no gapless information in the file: delay and padding stay
    about // an encoder that drops or adds a part of a frame at the end
};

// One encoded input and what its conversion must look like. The rate is used for the source, for
// the encoded file and for the conversion, so no resampling hides a wrong length.
struct Shape
{
    const char* name; // the input's file name
    const char* options; // ffmpeg's output options
    int rate, channels;
    Length length;
    double levelToleranceDb; // lossy codecs move the level a little
};

class EncodedInputTest : public testing::Test
{
protected:
    EncodedInputTest() { registerAudioFormats (formats); }

    /** A tone source of ~2 s at `rate`, as a float WAV ffmpeg reads. */
    juce::File makeSource (int rate, int channels)
    {
        // Rate and channel count are in the name because they are all that tells two sources
        // apart: 44100 Hz stereo becomes source_44100_2.wav.
        const auto file = folder.getChildFile ("source_" + juce::String (rate) + "_" + juce::String (channels) + ".wav");

        // Later shapes of the same rate and channel count reuse the file. A test must therefore
        // not change a source in place, but copy or encode it first.
        if (! file.existsAsFile())
        {
            // The tone begins rate / 4 frames in, which is frame 11025 at 44100 Hz. expectTone
            // looks for the onset at the same place, so the two must change together.
            const auto buffer = toneAfterSilence (channels, numFramesAt (rate), rate / 4, toneFrequency, rate, level);
            // EXPECT, not ASSERT: a fatal assertion can't be used in a function that returns a
            // value.
            EXPECT_TRUE (TestSignals::writeWav (file, buffer, rate, 24));
        }

        return file;
    }

    // At 44100 Hz this is 88323 frames, which is 76 MP3 frames of 1152 and 771 samples more. An
    // encoder has to pad such a length, so a decoder that leaves the padding in is noticed.
    // expectTone repeats the formula for its own expected length.
    static int numFramesAt (int rate) { return rate * 2 + 123; }

    ConversionResult convert (const juce::File& input, int rate, int bits, int channels)
    {
        // The input's extension is dropped, so pcm.aiff and pcm.aif both convert to pcm_out.wav. A
        // result has to be read before the next input of the same base name is converted.
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
        // A file left by an earlier conversion would otherwise pass for the output of this one,
        // above all where a test expects that nothing is written.
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, bits, channels);
    }

    juce::AudioFormatManager formats;
    // Sources, inputs and outputs all lie here side by side. GoogleTest builds a new fixture for
    // each test, so tests may reuse one another's file names.
    TemporaryFolder folder;
};

/** Checks a converted tone: written, the rate and channels asked for, the
    level and frequency kept, and the length and start the shape promises. */
void expectTone (const ConversionResult& result, const Shape& shape, int outputChannels)
{
    // A fatal failure here leaves expectTone but not the test that called it, so the loop over the
    // shapes still goes on to the next format.
    ASSERT_EQ (result.outcome, ConversionOutcome::written) << shape.name;

    const auto contents = TestSignals::read (result.file);
    // The checks below read samples by pointer, so an empty result has to stop here.
    ASSERT_GT (contents.length, 0) << shape.name;
    EXPECT_EQ (contents.sampleRate, shape.rate) << shape.name;
    EXPECT_EQ (contents.numChannels, outputChannels) << shape.name;

    const auto expectedFrames = shape.rate * 2 + 123;
    const auto* samples = contents.floats.getReadPointer (0);
    // The first channel alone stands for the start and length; the others are compared with it at
    // the end.
    const auto onset = findOnset (samples, (int) contents.length, level);

    if (shape.length == Length::exact || shape.length == Length::exactToMs)
    {
        // Integer division: at 44100 Hz a millisecond edit list may be off by 44100 / 1000 + 1 =
        // 45 frames, at 22050 Hz by 23. Exact formats get no tolerance at all.
        EXPECT_NEAR ((double) contents.length, (double) expectedFrames, shape.length == Length::exact ? 0.0 : shape.rate / 1000 + 1) << shape.name;
        // Lossy codecs smear the edge by a few samples at most.
        EXPECT_NEAR (onset, shape.rate / 4, shape.rate / 500 + 2) << shape.name;
    }
    else if (shape.length == Length::longer)
    {
        // Never cut short: all of the stream, with what the encoder added.
        EXPECT_GE (contents.length, expectedFrames) << shape.name;
        // Less than a quarter second may be added: at 44100 Hz the length must lie from 88323 to
        // 99347 frames.
        EXPECT_LT (contents.length, expectedFrames + shape.rate / 4) << shape.name;
    }
    else
    {
        // A tenth of a second either way, 4410 frames at 44100 Hz, since such an encoder may end
        // early as well as late.
        EXPECT_NEAR ((double) contents.length, (double) expectedFrames, shape.rate / 10) << shape.name;
    }

    // A second from the middle of the tone.
    const auto start = shape.rate / 2;
    // The window runs from 0.5 s to 1.5 s. The tone starts at 0.25 s and the source lasts just
    // over 2 s, so a codec delay of less than a quarter second still leaves the window full of
    // tone. One second also holds a whole number of cycles.
    const auto amplitude = TestSignals::amplitudeAt (samples + start, shape.rate, toneFrequency, shape.rate);
    // A tolerance of 0.5 dB lets the amplitude move by about 6 %, so from 0.5 to somewhere between
    // 0.47 and 0.53.
    EXPECT_NEAR (toDecibels (amplitude / level), 0.0, shape.levelToleranceDb) << shape.name;

    // Nothing but the tone: its RMS is all of the signal's.
    const auto total = rms (samples + start, shape.rate);
    // A pure sine of amplitude 0.5 has an RMS of 0.5 / sqrt (2), about 0.354. Noise, clicks or
    // distortion add to the total but not to the amplitude at 1000 Hz, and so push the ratio above
    // 0 dB.
    EXPECT_NEAR (toDecibels (total / (amplitude / std::sqrt (2.0))), 0.0, 0.5) << shape.name;

    // Held against the first channel's amplitude, not against the source level, so a codec's level
    // shift isn't counted twice. A silent or swapped-out channel fails.
    for (int ch = 1; ch < outputChannels; ++ch)
        EXPECT_NEAR (TestSignals::amplitudeAt (contents.floats.getReadPointer (ch) + start, shape.rate, toneFrequency, shape.rate), amplitude, 0.01) << shape.name;
}
} // namespace

//==============================================================================
TEST_F (EncodedInputTest, EveryFormatConvertsWithItsLengthRateAndTone)
{
    // Tolerances follow the codec: 0.1 dB where samples are stored without loss at 16 bits or
    // more, 0.3 dB for mu-law and A-law, 0.5 dB for the rest. The -f options name the container
    // where the extension alone would not, and -write_xing 0 leaves out the header that holds an
    // MP3's delay and padding.
    const Shape shapes[] = {
        { "pcm16.wav", "-c:a pcm_s16le", 44100, 2, Length::exact, 0.1 },
        { "float64.wav", "-c:a pcm_f64le", 48000, 2, Length::exact, 0.1 },
        { "mulaw.wav", "-c:a pcm_mulaw", 8000, 1, Length::exact, 0.3 },
        { "alaw.wav", "-c:a pcm_alaw", 8000, 1, Length::exact, 0.3 },
        { "ima-adpcm.wav", "-c:a adpcm_ima_wav", 44100, 2, Length::longer, 0.5 },
        { "ms-adpcm.wav", "-c:a adpcm_ms", 22050, 1, Length::longer, 0.5 },
        { "mp3-inside.wav", "-c:a libmp3lame -b:a 192k", 44100, 2, Length::longer, 0.5 },
        { "broadcast.bwf", "-c:a pcm_s16le -f wav", 48000, 2, Length::exact, 0.1 },
        { "large.rf64", "-c:a pcm_s16le -rf64 always -f wav", 48000, 2, Length::exact, 0.1 },
        // Float frames: the muxer pads its data chunk to 8 bytes, and counts the pad.
        { "wave64.w64", "-c:a pcm_f32le", 96000, 2, Length::exact, 0.1 },
        { "pcm.aiff", "-c:a pcm_s16be", 44100, 2, Length::exact, 0.1 },
        { "pcm.aif", "-c:a pcm_s24be", 48000, 1, Length::exact, 0.1 },
        { "float64.aifc", "-c:a pcm_f64be", 48000, 2, Length::exact, 0.1 },
        { "ulaw.aifc", "-c:a pcm_mulaw", 8000, 1, Length::exact, 0.3 },
        { "alaw.aifc", "-c:a pcm_alaw", 8000, 1, Length::exact, 0.3 },
        { "core.caf", "-c:a pcm_s24le", 48000, 2, Length::exact, 0.1 },
        { "sun.au", "-c:a pcm_s16be", 22050, 1, Length::exact, 0.1 },
        { "sun.snd", "-c:a pcm_mulaw -f au", 8000, 1, Length::exact, 0.3 },
        { "lossless.flac", "-c:a flac", 44100, 2, Length::exact, 0.1 },
        { "hires.flac", "-c:a flac -sample_fmt s32", 96000, 2, Length::exact, 0.1 },
        { "vorbis.ogg", "-c:a libvorbis -q:a 5", 44100, 2, Length::exact, 0.5 },
        { "vorbis.oga", "-c:a libvorbis -q:a 3", 48000, 1, Length::exact, 0.5 },
        { "opus.ogg", "-c:a libopus -b:a 96k", 48000, 2, Length::exact, 0.5 },
        { "flac.oga", "-c:a flac", 44100, 2, Length::exact, 0.1 },
        { "speech.opus", "-c:a libopus -b:a 32k", 48000, 1, Length::exact, 0.5 },
        { "cbr.mp3", "-c:a libmp3lame -b:a 192k", 44100, 2, Length::exact, 0.5 },
        { "vbr.mp3", "-c:a libmp3lame -q:a 2", 48000, 2, Length::exact, 0.5 },
        { "vbr-without-xing.mp3", "-c:a libmp3lame -q:a 2 -write_xing 0", 44100, 2, Length::longer, 0.5 },
        { "mpeg2.mp3", "-c:a libmp3lame -b:a 64k", 22050, 1, Length::exact, 0.5 },
        { "mpeg25.mp3", "-c:a libmp3lame -b:a 32k", 11025, 1, Length::exact, 0.5 },
        { "layer2.mp2", "-c:a mp2 -b:a 192k", 48000, 2, Length::longer, 0.5 },
        { "aac.m4a", "-c:a aac -b:a 128k", 44100, 2, Length::exactToMs, 0.5 },
        { "alac.m4a", "-c:a alac", 44100, 2, Length::exact, 0.1 },
        { "book.m4b", "-c:a aac -b:a 64k", 22050, 1, Length::exactToMs, 0.5 },
        { "video.mp4", "-c:a aac -b:a 128k", 48000, 2, Length::exactToMs, 0.5 },
        { "phone.3gp", "-c:a aac -b:a 64k", 16000, 1, Length::exactToMs, 0.5 },
        { "adts.aac", "-c:a aac -b:a 128k", 44100, 2, Length::longer, 0.5 },
        { "windows.wma", "-c:a wmav2 -b:a 128k", 44100, 2, Length::about, 0.5 },
        { "windows.asf", "-c:a wmav2 -b:a 128k", 44100, 2, Length::about, 0.5 },
        { "pack.wv", "-c:a wavpack", 44100, 2, Length::exact, 0.1 },
        { "true.tta", "-c:a tta", 44100, 2, Length::exact, 0.1 },
        { "flac.mka", "-c:a flac", 48000, 2, Length::exact, 0.1 },
        { "opus.webm", "-c:a libopus -b:a 96k", 48000, 2, Length::exact, 0.5 },
        { "opus.mp4", "-c:a libopus -b:a 96k", 48000, 2, Length::exactToMs, 0.5 },
        { "dolby.ac3", "-c:a ac3 -b:a 192k", 48000, 2, Length::longer, 0.5 },
    };

    for (const auto& shape : shapes)
    {
        // expectTone and the helpers are shared by all shapes; the trace adds the file name to
        // failures reported from inside them.
        SCOPED_TRACE (shape.name);
        const auto input = folder.getChildFile (shape.name);
        encode (makeSource (shape.rate, shape.channels), input, juce::String (shape.options) + " -ar " + juce::String (shape.rate));

        // Same rate, 24 bits: nothing but the decoding is measured.
        expectTone (convert (input, shape.rate, 24, shape.channels), shape, shape.channels);
    }
}

TEST_F (EncodedInputTest, Mp3sAsTheyComeFromTheWildConvert)
{
    // An MP3 whose start is missing or hidden: each still gives the whole
    // tone, never a fraction of it.
    struct Case
    {
        const char* name;
        const char* options;
        // Put in front of the encoded file.
        juce::MemoryBlock prefix;
        // Taken off the start of the encoded file, to leave a stream that begins inside a frame.
        size_t dropBytes;
    };

    const juce::MemoryBlock zeros (3000, true);
    // The block made from this takes the byte count without a terminating null, so the text runs
    // straight into the first frame.
    const juce::String junkText ("junk before the first frame, as some tools leave it\n");

    // The last case has neither Xing header nor ID3 tag, so the file begins with sound. At 128
    // kbit/s and 44100 Hz a frame takes about 418 bytes: dropping 1000 removes two frames and cuts
    // into the third.
    const Case cases[] = {
        { "zero-padded.mp3", "-c:a libmp3lame -q:a 2", zeros, 0 },
        { "junk-before.mp3", "-c:a libmp3lame -q:a 2", juce::MemoryBlock (junkText.toRawUTF8(), junkText.getNumBytesAsUTF8()), 0 },
        { "two-tags-cover-art.mp3", "-c:a libmp3lame -q:a 2", makeId3TagWithPicture (300000), 0 },
        { "cut-mid-frame.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0", {}, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        encode (makeSource (44100, 2), input, juce::String (c.options) + " -ar 44100");
        // The largest size_t as the number of bytes to keep means that nothing is cut from the
        // end.
        reshape (input, c.prefix, c.dropBytes, std::numeric_limits<size_t>::max());

        const Shape shape { c.name, c.options, 44100, 2, Length::longer, 0.5 };
        const auto result = convert (input, 44100, 16, 2);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        const auto contents = TestSignals::read (result.file);
        // Up to 4410 of the 88323 frames may be missing. The cut file loses at most three frames
        // of 1152, or 3456 samples, and so still passes; a decoder that gives up early does not.
        EXPECT_GT (contents.length, numFramesAt (44100) - 44100 / 10);
        // Starts half a second in, a quarter second after the onset. Even with three MP3 frames
        // lost, which is under 0.08 s, the window lies wholly within the tone.
        EXPECT_NEAR (toDecibels (TestSignals::amplitudeAt (contents.floats.getReadPointer (0) + 22050, 44100, toneFrequency, 44100) / level), 0.0, 0.5);
    }
}

TEST_F (EncodedInputTest, TruncatedFilesOfEveryContainerAreRefused)
{
    const std::pair<const char*, const char*> shapes[] = {
        { "cut.wav", "-c:a pcm_s16le" },
        { "cut.aiff", "-c:a pcm_s16be" },
        { "cut.w64", "-c:a pcm_s16le" },
        { "cut.caf", "-c:a pcm_s16le" },
        { "cut.flac", "-c:a flac" },
        { "cut.ogg", "-c:a libvorbis" },
        { "cut.opus", "-c:a libopus" },
        { "cut.mp3", "-c:a libmp3lame -q:a 2" },
        { "cut.m4a", "-c:a aac" },
        { "cut-alac.m4a", "-c:a alac" },
        { "cut.wv", "-c:a wavpack" },
        { "cut.tta", "-c:a tta" },
    };

    for (const auto& [name, options] : shapes)
    {
        SCOPED_TRACE (name);
        const auto input = folder.getChildFile (name);
        encode (makeSource (48000, 2), input, options);

        // Cut at 60 %, and once more exactly where a packet may end.
        for (const auto fraction : { 0.6, 0.5 })
        {
            // The cut of the round before is still in the file. Without a fresh encode the second
            // round would keep half of 60 %, or 30 %, of the original.
            encode (makeSource (48000, 2), input, options);
            reshape (input, {}, 0, (size_t) ((double) input.getSize() * fraction));

            const auto result = convert (input, 44100, 16, 1);
            EXPECT_EQ (result.outcome, ConversionOutcome::damagedInput) << fraction;
            // A refusal must also leave no partial output behind, so the path that convert would
            // have written is looked up on disk.
            EXPECT_FALSE (input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav").exists());
        }
    }
}

TEST_F (EncodedInputTest, TheContentDecidesNotTheName)
{
    const auto wavNamedMp3 = folder.getChildFile ("wave.mp3");
    ASSERT_TRUE (makeSource (44100, 1).copyFileTo (wavNamedMp3));

    const auto flacNamedOgg = folder.getChildFile ("flac.ogg");
    // -f flac overrides the container the name would choose, so a bare FLAC stream lies under an
    // .ogg name.
    encode (makeSource (44100, 1), flacNamedOgg, "-c:a flac -f flac");

    const auto textNamedFlac = folder.getChildFile ("notes.flac");
    ASSERT_TRUE (textNamedFlac.replaceWithText ("These are my notes, not a song.\n"));

    const auto textNamedMp3 = folder.getChildFile ("notes.mp3");
    ASSERT_TRUE (textNamedMp3.replaceWithText ("These are my notes, not a song.\n"));

    // A playlist that names another file: never followed.
    const auto playlist = folder.getChildFile ("list.m4a");
    // The entry is a real file that converts well. If the playlist were followed, the outcome
    // would be written instead of notAudioFormat, and the test would see it.
    ASSERT_TRUE (playlist.replaceWithText ("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + wavNamedMp3.getFullPathName() + "\n#EXT-X-ENDLIST\n"));

    const auto videoOnly = folder.getChildFile ("silent-film.mp4");
    juce::String messages;
    // A valid MP4 with one video stream and no sound. It separates noAudio, a media file without
    // audio, from notAudioFormat, a file that isn't media at all.
    ASSERT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4", videoOnly.getFullPathName() }, &messages)) << messages;

    const std::pair<juce::File, ConversionOutcome> cases[] = {
        { wavNamedMp3, ConversionOutcome::written },
        { flacNamedOgg, ConversionOutcome::written },
        { textNamedFlac, ConversionOutcome::notAudioFormat },
        { textNamedMp3, ConversionOutcome::notAudioFormat },
        { playlist, ConversionOutcome::notAudioFormat },
        { videoOnly, ConversionOutcome::noAudio },
    };

    for (const auto& [input, expected] : cases)
    {
        const auto result = convert (input, 22050, 16, 1);
        EXPECT_EQ (result.outcome, expected) << input.getFileName();
        // Checked both ways: a written result has its file, and any other outcome names none that
        // exists. The two notes files share one output path, which is fine because neither may
        // write it.
        EXPECT_EQ (result.file.existsAsFile(), expected == ConversionOutcome::written) << input.getFileName();
    }
}

TEST_F (EncodedInputTest, SurroundIsMixedByLayout)
{
    // One tone per 5.1 channel; LFE at a frequency of its own.
    const char* tones = "0.5*sin(2*PI*500*t)|0.5*sin(2*PI*700*t)|0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*60*t)|0.5*sin(2*PI*1300*t)|0.5*sin(2*PI*1700*t)";
    const auto centreOnly = folder.getChildFile ("centre-only.flac");
    const auto eachOwnTone = folder.getChildFile ("surround.ogg");
    juce::String messages;
    // FLAC is lossless, so the centre's weight can be checked to 0.002 here, against 0.01 for the
    // Vorbis file.
    ASSERT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", "aevalsrc=0|0|0.5*sin(2*PI*1000*t)|0|0|0:s=48000:d=2:c=5.1", "-c:a", "flac", centreOnly.getFullPathName() }, &messages)) << messages;
    // Vorbis stores 5.1 in another channel order than FLAC does. A mix that went by channel
    // position instead of layout would put tones on the wrong side or let the LFE through.
    ASSERT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", juce::String ("aevalsrc=") + tones + ":s=48000:d=2:c=5.1", "-c:a", "libvorbis", "-q:a", "8", eachOwnTone.getFullPathName() }, &messages)) << messages;

    // Centre and surrounds at -3 dB into their side, scaled so that all
    // channels at full scale cannot clip: 1 + 2 * 0.7071 on each side.
    const double scale = 1.0 / (1.0 + 2.0 * std::sqrt (0.5));
    // Worked out, scale is about 0.414 and side about 0.293. Front, centre and surround at full
    // scale then give 0.414 + 0.293 + 0.293 = 1.0 on one side.
    const double side = std::sqrt (0.5) * scale;

    {
        const auto result = convert (centreOnly, 48000, 24, 1);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        const auto contents = TestSignals::read (result.file);
        // The centre reaches left and right at the same weight, so their average in mono is again
        // side, about 0.293. Summing the two without halving would give 0.586.
        EXPECT_NEAR (TestSignals::amplitudeAt (contents.floats.getReadPointer (0) + 24000, 48000, 1000.0, 48000) / level, side, 0.002);
    }

    const auto result = convert (eachOwnTone, 48000, 24, 2);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    const auto contents = TestSignals::read (result.file);

    struct Weight
    {
        double frequency, left, right;
    };

    // Weights are relative to the tone's level in its own input channel. The zeros matter as much
    // as the rest: they show that no channel leaks to the other side and that the LFE stays out of
    // the mix.
    const Weight weights[] = {
        { 500.0, scale, 0.0 }, // front left
        { 700.0, 0.0, scale }, // front right
        { 1000.0, side, side }, // centre
        { 60.0, 0.0, 0.0 }, // LFE
        { 1300.0, side, 0.0 }, // surround left
        { 1700.0, 0.0, side }, // surround right
    };

    for (const auto& weight : weights)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            // All six frequencies are whole numbers of hertz, so the one-second window holds full
            // cycles of each, and the other five tones cancel out of the measurement.
            const auto amplitude = TestSignals::amplitudeAt (contents.floats.getReadPointer (ch) + 24000, 48000, weight.frequency, 48000) / level;
            const auto expected = ch == 0 ? weight.left : weight.right;
            EXPECT_NEAR (amplitude, expected, 0.01) << weight.frequency << " Hz, channel " << ch;
        }
    }
}

TEST_F (EncodedInputTest, AChainedOggNeverComesOutAtTheWrongSpeed)
{
    const auto first = folder.getChildFile ("first.ogg");
    const auto second = folder.getChildFile ("second.ogg");
    encode (makeSource (44100, 2), first, "-c:a libvorbis");
    encode (makeSource (22050, 2), second, "-c:a libvorbis");

    const auto chained = folder.getChildFile ("chained.ogg");
    auto bytes = TestSignals::loadBytes (first);
    // Ogg allows logical streams to follow one another in one file, so plain concatenation makes a
    // valid chain. This one changes its rate from 44100 to 22050 Hz halfway.
    bytes.append (TestSignals::loadBytes (second).getData(), (size_t) second.getSize());
    ASSERT_TRUE (TestSignals::saveBytes (chained, bytes.getData(), bytes.getSize()));

    const auto result = convert (chained, 44100, 16, 2);

    if (result.outcome != ConversionOutcome::formatChanges)
    {
        // Converted: both links, each at its own speed.
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        const auto contents = TestSignals::read (result.file);
        // The second link's 44223 frames at 22050 Hz become about 88446 at 44100, for a total near
        // 176769. Passed through without resampling they would give only 132546, far outside the
        // tolerance of 4410.
        EXPECT_NEAR ((double) contents.length, 2.0 * numFramesAt (44100), 44100 / 10);
        const auto* samples = contents.floats.getReadPointer (0);
        // Half a second into the second link, past its own quarter second of silence. Played at
        // double speed the tone would sit at 2000 Hz, and the amplitude at 1000 Hz would be close
        // to nothing.
        const auto secondLinkTone = numFramesAt (44100) + 44100 / 2;
        EXPECT_NEAR (TestSignals::amplitudeAt (samples + secondLinkTone, 22050, toneFrequency, 44100) / level, 1.0, 0.1);
    }

    // Either outcome is allowed, but an output file may exist only if the result says it was
    // written.
    EXPECT_FALSE (chained.getSiblingFile ("chained_out.wav").exists() && ! result.wasWritten());
}

TEST_F (EncodedInputTest, TagsGoIntoTheWavInfoChunk)
{
    const auto input = folder.getChildFile ("album track.flac");
    // The literal is split because a hex escape takes in every hex digit that follows: the b and e
    // of the next letters would otherwise become part of \x9c.
    const juce::String title (juce::CharPointer_UTF8 ("\xc3\x9c"
                                                      "berfahrt"));
    encode (makeSource (44100, 2), input, "-c:a flac -metadata title=" + title + " -metadata artist=Tamsin -metadata album=Harbour -metadata date=2024 "
                                                                                 "-metadata genre=Folk -metadata track=3 -metadata comment=live");

    const auto result = convert (input, 22050, 16, 2);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);

    const auto bytes = TestSignals::loadBytes (result.file);
    // Searching the first 512 bytes alone also requires the tags to come ahead of the samples. The
    // explicit length keeps the null bytes in between.
    const std::string text (static_cast<const char*> (bytes.getData()), juce::jmin ((size_t) 512, bytes.getSize()));

    EXPECT_NE (text.find ("LIST"), std::string::npos);
    EXPECT_NE (text.find ("INFO"), std::string::npos);

    for (const auto& [id, value] : { std::pair<const char*, juce::String> { "INAM", title },
                                     { "IART", "Tamsin" },
                                     { "IPRD", "Harbour" },
                                     { "ICRD", "2024" },
                                     { "IGNR", "Folk" },
                                     { "ITRK", "3" },
                                     { "ICMT", "live" } })
    {
        const auto at = text.find (id);
        ASSERT_NE (at, std::string::npos) << id;
        // An INFO entry is a four-byte id, a four-byte size and then the text, hence + 8. fromUTF8
        // reads up to the terminating null.
        EXPECT_EQ (juce::String::fromUTF8 (text.c_str() + at + 8), value) << id;
    }

    // The file is still read as plain PCM of the right length.
    const auto contents = TestSignals::read (result.file);
    // Integer division: 88323 frames at 44100 Hz become 44161 at 22050 Hz, the half frame dropped.
    // A tag chunk taken for samples would change this count.
    EXPECT_EQ (contents.length, (juce::int64) (numFramesAt (44100) / 2));
}

TEST_F (EncodedInputTest, TagTextThatIsNotUtf8IsMadeValid)
{
    // RIFF and APE tags hold raw bytes: a broken sequence mid-text and one
    // cut off at the end each become U+FFFD, byte by byte.
    const auto input = folder.getChildFile ("raw tags.wav");
    encode (makeSource (22050, 1), input, "-c:a pcm_s16le -metadata title=ABCDEFGH -metadata artist=XYZ");

    auto bytes = TestSignals::loadBytes (input);
    auto* data = static_cast<char*> (bytes.getData());
    const std::string text (data, bytes.getSize());
    // Both finds must succeed before the writes below: npos + 1 wraps round to 0, and the bytes
    // would land on the file's own header.
    ASSERT_NE (text.find ("ABCDEFGH"), std::string::npos);
    ASSERT_NE (text.find ("XYZ"), std::string::npos);
    // Overwrites B, C and D in place, so chunk sizes still hold. The first two bytes open a
    // three-byte sequence that 0xff, never valid in UTF-8, breaks off: three bad bytes, so three
    // replacement characters are expected, then EFGH.
    std::memcpy (data + text.find ("ABCDEFGH") + 1, "\xe4\xb8\xff", 3);
    // Replaces the Z with the first byte of a three-byte sequence that the end of the text cuts
    // off.
    std::memcpy (data + text.find ("XYZ") + 2, "\xe4", 1);
    ASSERT_TRUE (TestSignals::saveBytes (input, bytes.getData(), bytes.getSize()));

    const auto result = convert (input, 22050, 24, 1);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);

    const auto output = TestSignals::loadBytes (result.file);
    const std::string written (static_cast<const char*> (output.getData()), juce::jmin ((size_t) 512, output.getSize()));
    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));

    ASSERT_NE (written.find ("INAM"), std::string::npos);
    EXPECT_EQ (juce::String::fromUTF8 (written.c_str() + written.find ("INAM") + 8), "A" + replacement + replacement + replacement + "EFGH");
    ASSERT_NE (written.find ("IART"), std::string::npos);
    EXPECT_EQ (juce::String::fromUTF8 (written.c_str() + written.find ("IART") + 8), "XY" + replacement);
}

TEST_F (EncodedInputTest, FilesCutWhereNoPacketNoticesAreRefusedToo)
{
    // Cut right after the header, or on a packet boundary: nothing comes
    // out short, so only the container's own word tells. A WAV in the very
    // form asked for is no exception.
    const auto wav = folder.getChildFile ("boundary.wav");
    const auto flac = folder.getChildFile ("headers-only.flac");

    struct Case
    {
        const char* options;
        juce::File input;
        size_t keepBytes;
        int targetBits;
    };

    // The plain WAV header is 44 bytes, and a 16-bit stereo frame takes 4. Keeping 44 + 32768
    // bytes leaves exactly 8192 whole frames, so no half frame gives the cut away. The third case
    // asks for the input's own rate, bits and channels.
    const Case cases[] = {
        { "-c:a pcm_s16le", wav, 44, 24 },
        { "-c:a pcm_s16le", wav, 44 + 4096 * 8, 24 },
        { "-c:a pcm_s16le", wav, 44 + 4096 * 8, 16 },
        { "-c:a flac", flac, 1000, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getFileName() + " cut to " + juce::String ((int) c.keepBytes));
        // Without these options ffmpeg may write a metadata chunk ahead of the samples, and the
        // header would no longer end at byte 44.
        encode (makeSource (44100, 2), c.input, juce::String (c.options) + " -map_metadata -1 -fflags +bitexact");
        reshape (c.input, {}, 0, c.keepBytes);

        const auto result = convert (c.input, 44100, c.targetBits, 2);
        EXPECT_EQ (result.outcome, ConversionOutcome::damagedInput);
        // A refused conversion names no file at all: the result holds a default-constructed File.
        EXPECT_EQ (result.file, juce::File());
    }
}

TEST_F (EncodedInputTest, AnOggFileWithAnId3v1TagAtItsEndConverts)
{
    const auto input = folder.getChildFile ("tagged.ogg");
    encode (makeSource (44100, 2), input, "-c:a libvorbis");

    // An ID3v1 tag is always 128 bytes and starts with TAG; the fields left at zero are empty. To
    // an Ogg reader it is trailing data that belongs to no page.
    juce::MemoryBlock tag (128, true);
    std::memcpy (tag.getData(), "TAGSome title", 13);
    auto bytes = TestSignals::loadBytes (input);
    bytes.append (tag.getData(), tag.getSize());
    ASSERT_TRUE (TestSignals::saveBytes (input, bytes.getData(), bytes.getSize()));

    // Exact length: the tag may neither cost the last packet nor add sound. The options stay empty
    // because expectTone doesn't read them.
    const Shape shape { "tagged.ogg", "", 44100, 2, Length::exact, 0.5 };
    expectTone (convert (input, 44100, 24, 2), shape, 2);
}

namespace
{
/** `file`'s MP4 with `items` added to the end of its moov/udta/meta/ilst,
    each of those grown to hold them; false if it has no such list. The
    moov must follow the sound, whose offsets then still hold. */
bool addMp4Items (const juce::File& file, const std::string& items)
{
    const auto loaded = TestSignals::loadBytes (file);
    std::string bytes (static_cast<const char*> (loaded.getData()), loaded.getSize());
    // Reads a big-endian 32-bit number. Each char goes through uint8_t first, because a signed
    // char of 0x80 or more would spread its sign bit over the higher bytes.
    const auto be32At = [&bytes] (size_t at)
    { return (juce::uint32) (uint8_t) bytes[at] << 24 | (juce::uint32) (uint8_t) bytes[at + 1] << 16 | (juce::uint32) (uint8_t) bytes[at + 2] << 8 | (uint8_t) bytes[at + 3]; };
    const char* const path[] = { "moov", "udta", "meta", "ilst" };
    std::vector<size_t> parents;
    // The range searched for the next box: the whole file at first, then the inside of each box
    // found.
    size_t from = 0, end = bytes.size();

    for (const auto* type : path)
    {
        // A box starts with its size in four bytes, then its type, so adding the size leads to the
        // next sibling. Sizes below 8 end the walk: 0 would loop for ever on the spot, and 1
        // stands for a 64-bit size that isn't handled here.
        while (from + 8 <= end && bytes.compare (from + 4, 4, type) != 0 && be32At (from) >= 8)
            from += be32At (from);

        if (from + 8 > end || bytes.compare (from + 4, 4, type) != 0)
            return false;

        parents.push_back (from);
        // Narrows the search to this box, so a box of the same type elsewhere isn't taken. After
        // the last round end is the end of ilst, where the new items go.
        end = from + be32At (from);
        // Steps over the header to the first child. meta has four bytes of version and flags after
        // its 8-byte header.
        from += std::string (type) == "meta" ? 12 : 8;
    }

    // The new bytes lie inside all four boxes, so each must grow by the full amount; one size left
    // as it was would end its box too early.
    for (const auto at : parents)
    {
        const auto size = be32At (at) + (juce::uint32) items.size();

        // Most significant byte first: i = 0 writes the top eight bits with a shift of 24, i = 3
        // the lowest with a shift of 0.
        for (int i = 0; i < 4; ++i)
            bytes[at + (size_t) i] = (char) (size >> (24 - 8 * i));
    }

    bytes.insert (end, items);
    return TestSignals::saveBytes (file, bytes.data(), bytes.size());
}

// The low 32 bits of the value as four big-endian bytes. The braces build the string from single
// characters, so zero bytes are kept.
std::string be32 (size_t value)
{
    return { (char) (value >> 24), (char) (value >> 16), (char) (value >> 8), (char) value };
}

/** An iTunes-style item: its data atom of `kind` (1 text, 13 JPEG). */
std::string mp4Item (const std::string& type, const std::string& value, int kind)
{
    // The 16 bytes ahead of the value are the size, the word data, the kind and a zero field, four
    // each. The sizes count their own headers: a 3-byte value makes a data atom of 19 bytes and an
    // item of 27.
    const auto data = be32 (16 + value.size()) + "data" + be32 ((size_t) kind) + be32 (0) + value;
    return be32 (8 + data.size()) + type + data;
}
} // namespace

TEST_F (EncodedInputTest, AnM4aWithHugeMetadataConvertsAsWithout)
{
    const auto plain = folder.getChildFile ("plain.m4a");
    // The tags make ffmpeg write the ilst that addMp4Items looks for. Without a faststart flag it
    // also puts the moov after the sound, as that function needs.
    encode (makeSource (44100, 1), plain, "-c:a aac -metadata title=Harbour -metadata comment=live");
    const auto huge = folder.getChildFile ("huge.m4a");
    ASSERT_TRUE (plain.copyFileTo (huge));
    // Lyrics and a cover of 3 MiB each. Neither is a valid text or picture of any meaning; their
    // size is what counts.
    ASSERT_TRUE (addMp4Items (huge, mp4Item ("\xa9lyr", std::string (3 << 20, 'l'), 1) + mp4Item ("covr", std::string (3 << 20, '\xd8'), 13)));

    const auto fromPlain = convert (plain, 22050, 16, 1);
    ASSERT_EQ (fromPlain.outcome, ConversionOutcome::written);
    const auto fromHuge = convert (huge, 22050, 16, 1);
    ASSERT_EQ (fromHuge.outcome, ConversionOutcome::written);

    const auto expected = TestSignals::loadBytes (fromPlain.file);
    const auto got = TestSignals::loadBytes (fromHuge.file);
    // Byte for byte the same, so the huge items neither disturb the sound nor show up in the
    // output's tags.
    EXPECT_TRUE (got == expected);
    const std::string text (static_cast<const char*> (got.getData()), juce::jmin ((size_t) 512, got.getSize()));
    // Equality alone would also hold if both conversions had lost their tags, so the small ones
    // are looked for as well.
    EXPECT_NE (text.find ("Harbour"), std::string::npos);
    EXPECT_NE (text.find ("live"), std::string::npos);
}

TEST_F (EncodedInputTest, AHugeId3v2TagAtTheStartIsSkipped)
{
    // FFmpeg reads an ID3v2 tag ahead of any of these: one too large to
    // read is passed over, its tags dropped, the sound as without it.
    const char* const shapes[][2] = {
        { "tagged.mp3", "-c:a libmp3lame -q:a 2 -id3v2_version 0" },
        { "tagged.aac", "-c:a aac -b:a 128k" },
        { "tagged.flac", "-c:a flac" },
        { "tagged.ac3", "-c:a ac3 -b:a 192k" },
        { "tagged.tta", "-c:a tta" },
    };

    for (const auto& [name, options] : shapes)
    {
        SCOPED_TRACE (name);
        // The prefix gives the two inputs different output names, so both results exist together
        // when they are compared.
        const auto plain = folder.getChildFile (juce::String ("plain ") + name);
        // For the MP3, -id3v2_version 0 keeps ffmpeg from writing a tag of its own, so the one put
        // in front below is the sole ID3v2 tag.
        encode (makeSource (44100, 2), plain, juce::String (options) + " -ar 44100");
        const auto tagged = folder.getChildFile (name);
        ASSERT_TRUE (plain.copyFileTo (tagged));
        // A tag with a picture of 2 MiB in front, nothing dropped, and everything after it kept.
        reshape (tagged, makeId3TagWithPicture (2 << 20), 0, std::numeric_limits<size_t>::max());

        const auto fromPlain = convert (plain, 44100, 16, 2);
        ASSERT_EQ (fromPlain.outcome, ConversionOutcome::written);
        const auto fromTagged = convert (tagged, 44100, 16, 2);
        ASSERT_EQ (fromTagged.outcome, ConversionOutcome::written);
        EXPECT_TRUE (TestSignals::loadBytes (fromTagged.file) == TestSignals::loadBytes (fromPlain.file));
    }
}
