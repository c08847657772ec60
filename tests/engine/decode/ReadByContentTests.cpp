// A file is read as what its content is, whatever its name: renamed files,
// files without an extension, video files for their sound, files with
// several audio streams, and what is no audio at all. Inputs are made by
// ffmpeg from signals generated here.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "HID_Write_Thread.h"
#include "InputAdmission.h"
#include "InputPaths.h"
#include "ParameterList.h"
#include "RecordingOwner.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

// Makes tones, test pictures and short texts in a temporary folder, has ffmpeg wrap them in
// containers, and holds the converter's verdict and output against what went in. A test builds its
// inputs with the fixture's helpers and passes them to the conversion call, or to a batch worker
// when the log lines matter. One test stops earlier, at the choice of demuxer, and feeds it bytes
// from memory. Sound is judged by length and by the measured level of a known tone, so a wrong
// stream or a damaged decode shows as a wrong number. Sources are cached by rate and frequency,
// and outputs are named after their input.
extern "C"
{
#include <libavformat/avformat.h>
}

using namespace EncodedInputs;

namespace
{
// Serves both as the amplitude the tones are generated at and as the reference measured amplitudes
// are divided by, so an unchanged tone gives a ratio of 1.
constexpr float level = 0.5f;
// A whole number of cycles of this tone, and of the 440 Hz one used beside it, fits the one-second
// window that levelAt measures.
constexpr double toneFrequency = 1000.0;
// Leaves half a second on either side of the measured second. Shortening it to 1 would make
// levelAt read past the end of an output.
constexpr int seconds = 2;

// GoogleTest constructs a new fixture for each test, so registered formats and cached sources are
// shared between the cases of one test but not between tests.
class ReadByContentTest : public testing::Test
{
protected:
    // Registration has to come before the first convert, which hands this manager to the
    // converter.
    ReadByContentTest() { registerAudioFormats (formats); }

    /** A tone of `seconds` at `rate`, stereo, as a float WAV ffmpeg reads. */
    juce::File makeSource (int rate, double frequency = toneFrequency)
    {
        // The name is the cache key, for example source_48000_440.wav. The frequency is cut to a
        // whole number, so two frequencies that differ only in their fraction would share a file.
        const auto file = folder.getChildFile ("source_" + juce::String (rate) + "_" + juce::String ((int) frequency) + ".wav");

        // A loop asking for the same rate again gets the file already there. EXPECT is used since
        // ASSERT cannot stand in a function that returns a value.
        if (! file.existsAsFile())
            EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::sine (2, rate * seconds, frequency, rate, level), rate, 24));

        return file;
    }

    /** Runs ffmpeg with the arguments, the output file last. */
    static void make (juce::StringArray arguments, const juce::File& output)
    {
        // The list was taken by value, so the caller's own arguments stay as they were. ffmpeg
        // applies output options to the file named after them, hence the output goes last.
        arguments.add (output.getFullPathName());
        juce::String messages;
        // A failed ASSERT leaves this helper only. The calling test carries on and then fails
        // again where it needs the file.
        ASSERT_TRUE (runFfmpeg (arguments, &messages)) << output.getFileName() << ": " << messages;
    }

    /** A video at 25 frames a second of `seconds`, its picture first among
        its streams, with `source`'s sound where given. */
    static juce::StringArray videoArguments (const juce::String& size, const juce::File& source)
    {
        // This picture is ffmpeg's input 0, which the mappings below count on. Output options can
        // be appended to the returned list, since it names no output yet.
        juce::StringArray arguments { "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + juce::String (seconds) };

        // The sound becomes input 1. The order of the two -map options sets the order of the
        // streams, so the picture comes out as stream 0 and the sound as stream 1.
        if (source != juce::File())
            arguments.addArray ({ "-i", source.getFullPathName(), "-map", "0:v", "-map", "1:a" });

        return arguments;
    }

    // Converts to 16-bit mono. The output keeps the input's extension in its name, as in
    // photo.jpg_out.wav, so photo.jpg and photo.mp3 do not share an output.
    ConversionResult convert (const juce::File& input, int rate)
    {
        const auto output = folder.getChildFile (input.getFileName() + "_out.wav");
        // With an earlier output gone, a file found here afterwards comes from this conversion.
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, 16, 1);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};

/** The frames of an audio file, as ffmpeg itself decodes its first audio
    stream at its own rate. */
juce::int64 framesFfmpegDecodes (const juce::File& input, const juce::File& scratch)
{
    juce::String messages;
    // Mapping the first audio stream alone keeps the picture out of the WAV. A failure is recorded
    // without stopping, as this function returns a value.
    EXPECT_TRUE (runFfmpeg ({ "-i", input.getFullPathName(), "-map", "0:a:0", "-c:a", "pcm_f32le", "-f", "wav", scratch.getFullPathName() }, &messages)) << messages;
    return TestSignals::read (scratch).length;
}

/** The demuxer InputAdmission picks for these bytes, under a name. */
InputAdmission::Demuxer admit (const juce::MemoryBlock& bytes, const char* name)
{
    // Plays the file for FFmpeg's I/O layer: the block stays where it is and position marks how
    // much has been handed out.
    struct Reader
    {
        // A reference, not a copy, so the block must outlive the probing.
        const juce::MemoryBlock& bytes;
        size_t position = 0;

        static int read (void* opaque, uint8_t* buffer, int size)
        {
            auto& reader = *static_cast<Reader*> (opaque);
            // Never more than what is left: with 10 bytes remaining and a request for 4096, 10 are
            // copied and the next call reports the end.
            const auto count = juce::jmin ((size_t) size, reader.bytes.getSize() - reader.position);

            // FFmpeg expects the end of the data as this code; a read callback must not return 0
            // for it.
            if (count == 0)
                return AVERROR_EOF;

            std::memcpy (buffer, static_cast<const char*> (reader.bytes.getData()) + reader.position, count);
            reader.position += count;
            return (int) count;
        }
    } reader { bytes };

    constexpr int bufferSize = 4096;
    // The buffer must come from av_malloc because FFmpeg may free or replace it. The 0 makes the
    // context read-only, and the last null pointer means there is no seek callback, so the demuxer
    // has to be chosen from a stream read forwards.
    auto* io = avio_alloc_context (static_cast<unsigned char*> (av_malloc (bufferSize)), bufferSize, 0, &reader, &Reader::read, nullptr, nullptr);
    const auto demuxer = InputAdmission::chooseDemuxer (*io, InputFormatTable::findForFileName (name));
    // Freed through the context, since the buffer may no longer be the one allocated above. It
    // must go first: avio_context_free releases the context but not its buffer.
    av_freep (&io->buffer);
    avio_context_free (&io);
    return demuxer;
}

/** The level of `frequency` in a second from the middle of a mono output. */
double levelAt (const TestSignals::Contents& contents, double frequency)
{
    // Skips the first half second and measures the next full one: at 48000 Hz, samples 24000 to
    // 71999. The output must therefore last at least 1.5 seconds.
    const auto rate = (int) contents.sampleRate;
    return TestSignals::amplitudeAt (contents.floats.getReadPointer (0) + rate / 2, rate, frequency, rate);
}
} // namespace

//==============================================================================
TEST_F (ReadByContentTest, TheNameHasATryOnlyWhereProbingFindsNothing)
{
    const auto wav = makeSource (8000);
    const auto jpeg = folder.getChildFile ("photo.jpg");
    make ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-frames:v", "1" }, jpeg);

    juce::MemoryBlock wavBytes, jpegBytes;
    ASSERT_TRUE (wav.loadFileAsData (wavBytes) && jpeg.loadFileAsData (jpegBytes));
    const juce::MemoryBlock nothing (64 * 1024, true); // zeros: nothing FFmpeg's probe knows

    struct Case
    {
        // The rows refer to the blocks above instead of copying them, so the same bytes can be
        // tried under several names.
        const juce::MemoryBlock& bytes;
        const char* name;
        const char* demuxer; // nullptr: refused as not an audio format
        // Expected to be true where the extension alone decided, and false both for a probed match
        // and for a refusal.
        bool byNameOnly;
    };

    const Case cases[] = {
        { wavBytes, "wave.mp3", "wav", false },
        { wavBytes, "wave", "wav", false },
        { nothing, "tagged.mp3", "mp3", true },
        { nothing, "tagged.aac", "aac", true },
        { nothing, "tagged", nullptr, false },
        { nothing, "tagged.txt", nullptr, false },
        // A picture is found as such, and no name makes it audio.
        { jpegBytes, "photo.mp3", nullptr, false },
        { jpegBytes, "photo.jpg", nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto demuxer = admit (c.bytes, c.name);
        EXPECT_EQ (demuxer.byExtensionOnly, c.byNameOnly);

        // A refusal has to be complete: neither a format nor a container may be left set beside
        // the status.
        if (c.demuxer == nullptr)
        {
            EXPECT_EQ (demuxer.format, nullptr);
            EXPECT_EQ (demuxer.container, nullptr);
            EXPECT_EQ (demuxer.status, DecodeStatus::notAudioFormat);
        }
        else
        {
            // ASSERT, because the next lines dereference the format; a null one ends the whole
            // test here.
            ASSERT_NE (demuxer.format, nullptr);
            EXPECT_EQ (juce::String (demuxer.format->name), c.demuxer);
            ASSERT_NE (demuxer.container, nullptr);
            // Compares addresses: the container must be the very table entry that is looked up by
            // the demuxer's name.
            EXPECT_EQ (demuxer.container, InputFormatTable::findContainer (demuxer.format->name));
        }
    }
}

// Encodes a tone under its right name, copies it to a misleading one and converts both. The first
// conversion is the reference for the second, so no expected samples need to be stored.
TEST_F (ReadByContentTest, ARenamedFileIsReadAsWhatItIs)
{
    struct Case
    {
        const char* options; // ffmpeg's, for the file under its right name
        const char* rightName;
        const char* givenName;
    };

    const Case cases[] = {
        { "-c:a flac", "tone.flac", "flac.mp3" },
        { "-c:a flac", "tone.flac", "flac.wav" },
        { "-c:a pcm_s16le", "tone.wav", "wave" },
        { "-c:a pcm_s16le", "tone.wav", "wave.wavex" },
        { "-c:a aac -f mp4", "tone.m4a", "aac.mp3" },
        { "-c:a libvorbis", "tone.ogg", "vorbis.xyz" },
    };

    const auto source = makeSource (44100);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.givenName);
        const auto rightlyNamed = folder.getChildFile (c.rightName);
        encode (source, rightlyNamed, c.options);
        const auto renamed = folder.getChildFile (c.givenName);
        ASSERT_TRUE (rightlyNamed.copyFileTo (renamed));

        // Half the source's rate, so the comparison covers resampling as well as decoding.
        const auto expected = convert (rightlyNamed, 22050);
        const auto result = convert (renamed, 22050);
        ASSERT_EQ (expected.outcome, ConversionOutcome::written);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        // The very output the right name gives, frame for frame.
        const auto want = TestSignals::read (expected.file);
        const auto got = TestSignals::read (result.file);
        // More than one second of sound. Without this, two empty outputs would pass the equality
        // checks below.
        EXPECT_GT (got.length, 22050);
        EXPECT_EQ (got.length, want.length);
        EXPECT_EQ (got.samples, want.samples);

        // The first two rows both use tone.flac, so it is removed before the next row encodes it
        // anew.
        rightlyNamed.deleteFile();
    }
}

TEST_F (ReadByContentTest, EveryVideoContainerGivesItsSound)
{
    struct Case
    {
        const char* name;
        const char* size; // of the picture
        const char* options; // ffmpeg's output options
        int rate;
        int framesOff; // how far from what ffmpeg decodes the length may be; exact: the source's very length, which the container states
        double levelToleranceDb;
    };

    // Negative because 0 is a real tolerance in the table: the MXF and DV rows must match ffmpeg's
    // count to the frame.
    constexpr int exact = -1;

    // Where the tolerance is 1152, 1536 or 1024, it equals one codec frame of the row's MP2 or
    // MP3, AC-3 or AAC sound, so the length may differ from ffmpeg's by a frame at most.
    const Case cases[] = {
        { "film.mkv", "64x48", "-c:v mpeg4 -c:a libvorbis", 48000, 2048, 0.5 },
        { "film.mov", "64x48", "-c:v mpeg4 -c:a aac", 48000, exact, 0.5 },
        { "film.m4v", "64x48", "-c:v mpeg4 -c:a aac -f mp4", 44100, exact, 0.5 },
        { "film.3g2", "176x144", "-c:v mpeg4 -c:a aac", 22050, exact, 0.5 },
        { "film.avi", "64x48", "-c:v mpeg4 -c:a libmp3lame", 44100, 1152, 0.5 },
        { "film.ts", "64x48", "-c:v mpeg2video -c:a mp2", 48000, 1152, 0.5 },
        { "film.m2ts", "64x48", "-c:v mpeg2video -c:a ac3 -f mpegts", 48000, 1536, 0.5 },
        { "film.mts", "64x48", "-c:v mpeg2video -c:a aac -f mpegts", 48000, 1024, 0.5 },
        { "film.vob", "64x48", "-c:v mpeg2video -c:a ac3", 48000, 1536, 0.5 },
        { "film.mpg", "64x48", "-c:v mpeg1video -c:a mp2", 44100, 1152, 0.5 },
        { "film.mpeg", "64x48", "-c:v mpeg2video -c:a mp2 -f mpeg", 48000, 1152, 0.5 },
        { "film.flv", "64x48", "-c:v flv1 -c:a libmp3lame", 44100, 1152, 0.5 },
        { "film.ogv", "64x48", "-c:v libtheora -c:a libvorbis", 48000, exact, 0.5 },
        { "film.mxf", "64x48", "-c:v mpeg2video -c:a pcm_s16le", 48000, 0, 0.1 },
        { "film.dv", "720x576", "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le", 48000, 0, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        auto arguments = videoArguments (c.size, makeSource (c.rate));
        // Split at spaces, so no single option value in the table may contain one.
        arguments.addTokens (c.options, " ", "");
        // The -t limit holds picture and sound to the same two seconds, which the length checks
        // below rely on.
        arguments.addArray ({ "-ar", juce::String (c.rate), "-t", juce::String (seconds) });
        make (arguments, input);

        // Converted at its own rate, so that its length is ffmpeg's.
        const auto result = convert (input, c.rate);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        // With a single audio stream there was no choice to report, so the result must not ask for
        // the stream to be told.
        EXPECT_FALSE (result.stream.isTold());

        const auto contents = TestSignals::read (result.file);
        EXPECT_EQ (contents.sampleRate, c.rate);
        // An exact row at 44100 Hz must give 88200 frames, without asking ffmpeg. The other rows
        // are held against ffmpeg's own decoding of the same file.
        if (c.framesOff == exact)
            EXPECT_EQ (contents.length, c.rate * seconds);
        else
            EXPECT_NEAR ((double) contents.length, (double) framesFfmpegDecodes (input, folder.getChildFile ("ffmpeg.wav")), (double) c.framesOff);

        // Holds for exact and tolerant rows alike: at 48000 Hz, 96000 frames give or take 4800. It
        // catches a length that is wrong in ffmpeg's count and the converter's together.
        EXPECT_NEAR ((double) contents.length, (double) (c.rate * seconds), c.rate / 10.0);

        // The tone at its level, and nothing else of note.
        const auto amplitude = levelAt (contents, toneFrequency);
        EXPECT_NEAR (toDecibels (amplitude / level), 0.0, c.levelToleranceDb);
        // A pure sine's RMS is its amplitude over the square root of two, about 0.354 for 0.5.
        // Noise or a second tone raises the total above that, so the ratio drifts from 0 dB.
        const auto total = rms (contents.floats.getReadPointer (0) + c.rate / 2, c.rate);
        EXPECT_NEAR (toDecibels (total / (amplitude / std::sqrt (2.0))), 0.0, 0.5);

        input.deleteFile();
    }
}

TEST_F (ReadByContentTest, WhatHoldsNoSoundOrIsNoAudioIsSaidSo)
{
    // Pictures only, in containers of sound and picture.
    for (const auto* name : { "silent.mkv", "silent.avi", "silent.mpg", "silent.ts", "silent.mov" })
        make ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", juce::String (name).endsWith (".mpg") || juce::String (name).endsWith (".ts") ? "mpeg2video" : "mpeg4" },
              folder.getChildFile (name));

    make ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-frames:v", "1" }, folder.getChildFile ("photo.jpg"));
    make ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-frames:v", "1" }, folder.getChildFile ("photo.png"));
    // The same picture under a sound's extension and under none: neither name may change the
    // verdict.
    folder.getChildFile ("photo.jpg").copyFileTo (folder.getChildFile ("photo.mp3"));
    folder.getChildFile ("photo.jpg").copyFileTo (folder.getChildFile ("photo"));
    folder.getChildFile ("notes.txt").replaceWithText ("These are my notes, not a song.\n");
    folder.getChildFile ("notes").replaceWithText ("These are my notes, not a song.\n");
    folder.getChildFile ("subtitles.srt").replaceWithText ("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nAgain\n");
    // Here the extension promises a video container while the content is plain text.
    folder.getChildFile ("subtitles.srt").copyFileTo (folder.getChildFile ("subtitles.mkv"));

    // Lists that name other files: never followed, whatever their name.
    const auto tone = makeSource (44100).getFullPathName();
    // The lists point to a real tone that converts, so following one would give a written output
    // instead of a refusal.
    folder.getChildFile ("list.wav").replaceWithText ("ffconcat version 1.0\nfile '" + tone + "'\n");
    folder.getChildFile ("list.m3u8").replaceWithText ("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + tone + "\n#EXT-X-ENDLIST\n");

    const std::pair<const char*, ConversionOutcome> cases[] = {
        { "silent.mkv", ConversionOutcome::noAudio },
        { "silent.avi", ConversionOutcome::noAudio },
        { "silent.mpg", ConversionOutcome::noAudio },
        { "silent.ts", ConversionOutcome::noAudio },
        { "silent.mov", ConversionOutcome::noAudio },
        { "photo.jpg", ConversionOutcome::notAudioFormat },
        { "photo.png", ConversionOutcome::notAudioFormat },
        { "photo.mp3", ConversionOutcome::notAudioFormat },
        { "photo", ConversionOutcome::notAudioFormat },
        { "notes.txt", ConversionOutcome::notAudioFormat },
        { "notes", ConversionOutcome::notAudioFormat },
        { "subtitles.srt", ConversionOutcome::notAudioFormat },
        { "subtitles.mkv", ConversionOutcome::notAudioFormat },
        { "list.wav", ConversionOutcome::notAudioFormat },
        { "list.m3u8", ConversionOutcome::notAudioFormat },
    };

    for (const auto& [name, expected] : cases)
    {
        const auto result = convert (folder.getChildFile (name), 22050);
        EXPECT_EQ (result.outcome, expected) << name;
        // The path is the one convert builds from the input's name. A refused input must leave no
        // output behind, not even an empty one.
        EXPECT_FALSE (folder.getChildFile (juce::String (name) + "_out.wav").exists()) << name;
    }
}

TEST_F (ReadByContentTest, OfSeveralAudioStreamsTheDefaultOneIsTaken)
{
    struct Case
    {
        const char* name;
        bool withPicture; // a picture stream first
        int defaultStream; // of the two audio streams, the one marked default; -1: neither
        const char* language; // of the default one, or nullptr
        double heard; // the frequency that must come out
        // Counts the picture too: in second.mkv the picture is 0, the low tone 1 and the high tone
        // 2, so the second audio stream has index 2.
        int index; // the stream's index in the file
        const char* shown; // the language the log is told
    };

    const Case cases[] = {
        { "second.mkv", true, 1, "eng", 1000.0, 2, "eng" },
        { "first.mkv", false, 0, nullptr, 440.0, 0, "" },
        { "second.mp4", false, 1, "fra", 1000.0, 1, "fra" },
        { "neither.mkv", false, -1, nullptr, 440.0, 0, "" },
        { "regional.mkv", false, 1, "pt-BR", 1000.0, 1, "pt-BR" },
        // A tag that is no plain code (a line break and all) is not shown.
        { "odd tag.mkv", false, 1, "en\nwritten: 99", 1000.0, 1, "" },
    };

    // The low tone is mapped first and the high one second in every row, so the frequency heard
    // tells which stream was decoded.
    const auto low = makeSource (48000, 440.0), high = makeSource (48000, 1000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        juce::StringArray arguments;

        if (c.withPicture)
            arguments.addArray ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2" });

        // With a picture as input 0, the two tones move up to inputs 1 and 2.
        const auto first = c.withPicture ? 1 : 0;
        arguments.addArray ({ "-i", low.getFullPathName(), "-i", high.getFullPathName() });

        if (c.withPicture)
            arguments.addArray ({ "-map", "0:v", "-c:v", "mpeg4" });

        arguments.addArray ({ "-map", juce::String (first) + ":a", "-map", juce::String (first + 1) + ":a", "-c:a", "aac" });
        // Both marks are set outright, with 0 clearing one, so that which stream is the default is
        // not left to ffmpeg's own choice.
        arguments.addArray ({ "-disposition:a:0", c.defaultStream == 0 ? "default" : "0", "-disposition:a:1", c.defaultStream == 1 ? "default" : "0" });

        // The stream number goes into the option, so a row with a language must also name a
        // default stream; the row with -1 has none.
        if (c.language != nullptr)
            arguments.addArray ({ "-metadata:s:a:" + juce::String (c.defaultStream), juce::String ("language=") + c.language });

        make (arguments, input);

        const auto result = convert (input, 48000);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        EXPECT_EQ (result.stream.index, c.index);
        EXPECT_EQ (result.stream.language, juce::String (c.shown));

        const auto contents = TestSignals::read (result.file);
        const auto other = c.heard == 440.0 ? 1000.0 : 440.0;
        EXPECT_NEAR (toDecibels (levelAt (contents, c.heard) / level), 0.0, 0.5);
        // Below 0.005, a hundredth of the tone's amplitude: the other stream must not be mixed in.
        EXPECT_LT (levelAt (contents, other), level / 100);
    }
}

TEST_F (ReadByContentTest, TheLogSaysWhichOfSeveralStreamsWasWritten)
{
    const auto input = folder.getChildFile ("two languages.mkv");
    make ({ "-i", makeSource (48000, 440.0).getFullPathName(), "-i", makeSource (48000, 1000.0).getFullPathName(), "-map", "0:a", "-map", "1:a", "-c:a", "flac", "-disposition:a:0", "0", "-disposition:a:1", "default", "-metadata:s:a:1", "language=deu" },
          input);
    const auto single = folder.getChildFile ("one.mkv");
    make ({ "-i", makeSource (48000, 440.0).getFullPathName(), "-c:a", "flac" }, single);

    // Goes through the batch worker instead of convert, as the log lines under test reach its
    // owner. Owner, settings and inputs are set before the batch runs.
    HID_Write_Thread worker;
    RecordingOwner owner;
    worker.owner = &owner;
    worker.sampleRate = 44100;
    worker.bitsPerSample = 16;
    worker.numChannels = 1;
    worker.inputFiles = { input.getFullPathName(), single.getFullPathName() };
    worker.runBatch();

    // Output names add rate, bits and channels to the input's name. The stream is numbered from 0
    // and mentioned only for the file that has two; the single-stream line ends at the path.
    const juce::StringArray expected {
        input.getFullPathName() + "    =>    " + folder.getChildFile ("two languages_44100_16_1.wav").getFullPathName() + "    audio stream 1 (deu)",
        single.getFullPathName() + "    =>    " + folder.getChildFile ("one_44100_16_1.wav").getFullPathName(),
    };
    EXPECT_EQ (owner.getLines(), expected);
}

TEST_F (ReadByContentTest, AFolderTakesItsVideoFilesButProbesNoPhotosOrNotes)
{
    const auto films = folder.getChildFile ("films");
    const auto papers = folder.getChildFile ("papers");
    ASSERT_TRUE (films.createDirectory() && papers.createDirectory());
    const auto source = makeSource (48000);

    for (const auto* name : { "holiday.mov", "wedding.mkv" })
    {
        auto arguments = videoArguments ("64x48", source);
        arguments.addArray ({ "-c:v", "mpeg4", "-c:a", "aac" });
        make (arguments, films.getChildFile (name));
    }

    // A folder goes by the extensions: even a sound named as notes is left
    // alone there.
    make ({ "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-frames:v", "1" }, papers.getChildFile ("photo.jpg"));
    papers.getChildFile ("notes.txt").replaceWithText ("a shopping list");
    // A real WAV under a text name. If folders were probed by content, it would be converted and
    // the line expected for papers would change.
    ASSERT_TRUE (source.copyFileTo (papers.getChildFile ("dictated.txt")));

    HID_Write_Thread worker;
    RecordingOwner owner;
    worker.owner = &owner;
    worker.sampleRate = 22050;
    worker.bitsPerSample = 16;
    worker.numChannels = 1;
    // The batch gets its entries from this callback instead of a list of files. The text is
    // captured by value and names the two folders, one on each line.
    worker.findEntries = [text = films.getFullPathName() + "\n" + papers.getFullPathName()]
    { return InputPaths (ParameterList()).forStart (text, {}); };
    worker.runBatch();

    // The films give a line per file, while the other folder gives one line for itself and none
    // for the three files in it.
    const juce::StringArray expected {
        films.getChildFile ("holiday.mov").getFullPathName() + "    =>    " + films.getChildFile ("holiday_22050_16_1.wav").getFullPathName(),
        films.getChildFile ("wedding.mkv").getFullPathName() + "    =>    " + films.getChildFile ("wedding_22050_16_1.wav").getFullPathName(),
        papers.getFullPathName() + "    not converted: no audio files in this folder",
    };
    EXPECT_EQ (owner.getLines(), expected);
    // Still the photo, the notes and the renamed sound: nothing was written beside them.
    EXPECT_EQ (papers.getNumberOfChildFiles (juce::File::findFiles), 3);
}
