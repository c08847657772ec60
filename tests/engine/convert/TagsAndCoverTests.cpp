// Tags and the front cover of inputs as encoders write them, read back from
// the output by the readers DJ software and libraries use: ffprobe and a
// tag library (mutagen), with sox and libsndfile still accepting the file.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "Id3Chunk.h"
#include "Id3Frames.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <map>

using namespace EncodedInputs;

namespace
{
// Prints each ID3 text frame of a WAV as ID=ENCODING:TEXT (the comment as
// COMM), and writes the front cover's bytes to the file given second.
constexpr const char* readTagsScript = R"(
import sys, mutagen.wave
tags = mutagen.wave.WAVE(sys.argv[1]).tags
for frame in tags.values():
    if frame.FrameID == 'APIC':
        if frame.type == 3:
            open(sys.argv[2], 'wb').write(frame.data)
            print('APIC=' + frame.mime)
    elif hasattr(frame, 'text'):
        print(frame.FrameID + '=' + str(int(frame.encoding)) + ':' + str(frame.text[0]))
)";

// Writes an ID3v2.4 tag (UTF-8 text) into a WAV's id3 chunk.
constexpr const char* writeTagsScript = R"(
import sys, mutagen.wave, mutagen.id3 as id3
wave = mutagen.wave.WAVE(sys.argv[1])
wave.add_tags()
wave.tags.add(id3.TIT2(encoding=3, text=sys.argv[2]))
wave.tags.add(id3.TPE2(encoding=1, text=sys.argv[3]))
wave.tags.add(id3.TRCK(encoding=3, text='7/9'))
wave.tags.add(id3.TCOM(encoding=0, text='Composer'))
wave.tags.add(id3.COMM(encoding=1, lang='eng', desc='note', text='Said twice'))
wave.save()
)";

// The outcome of one outside command. The tests stream output into their failure messages, so a
// tool's own complaint shows up beside the failed check.
struct Run
{
    // Stays at -1 when the process cannot be started, so a check against 0 fails for a command
    // that never ran as well as for one that failed.
    int exitCode = -1;
    juce::String output;
};

// Runs a command to its end and returns its text and exit code. ChildProcess captures stdout and
// stderr together by default, which the callers need: sox prints its statistics, and Python its
// tracebacks, to stderr. Arguments go as an array with no shell between, so paths with spaces such
// as "no cover.ogg" need no quoting.
Run run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    Run result;

    if (process.start (arguments))
    {
        // Reading comes before waiting: a child that fills the pipe blocks until someone reads it,
        // so waiting first could hang on long output. This call returns once the child closes its
        // output, so the two minutes below limit only the wait for its exit after that.
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        result.exitCode = (int) process.getExitCode();
    }

    return result;
}

// Debian's interpreter, where python3-mutagen is.
const juce::File python ("/usr/bin/python3");

// Fixture for the tests that go through real encoders and readers. A test makes a tagged input in
// the temporary folder, convert() turns it into a mono 16-bit WAV beside it, readFrames() lists
// the ID3 frames found there, and expectReadersAccept() has three other programs open the same
// file. GoogleTest builds a new fixture for each test, so no files carry over between tests,
// though they do between the cases of one test.
class TagsAndCoverTest : public testing::Test
{
protected:
    TagsAndCoverTest() { registerAudioFormats (formats); }

    void SetUp() override
    {
        // Trying the import covers both a missing interpreter and a missing module, as either
        // gives a non-zero code. A skip in SetUp keeps the test body from running. Only mutagen is
        // looked for here: without ffprobe, sox or sndfile-info the tests fail instead.
        if (run ({ python.getFullPathName(), "-c", "import mutagen" }).exitCode != 0)
            GTEST_SKIP() << "needs python3-mutagen (scripts/setup.sh installs it)";
    }

    // One second of stereo sine at 44.1 kHz and 16 bits. The length matters: at convert()'s
    // default 22,050 Hz it becomes the 22,050 frames that expectReadersAccept() takes as its
    // default.
    juce::File makeSource()
    {
        const auto file = folder.getChildFile ("source.wav");

        // Made by the first call and used again by later ones, since a test with several cases
        // asks for it once a case.
        if (! file.existsAsFile())
            EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::sine (2, 44100, 440.0, 44100, 0.5f), 44100, 16));

        return file;
    }

    // One frame of FFmpeg's test pattern; the extension of `name` decides whether it is encoded as
    // PNG or JPEG.
    juce::File makePicture (const char* name)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", "testsrc=size=48x32", "-frames:v", "1", file.getFullPathName() }));
        return file;
    }

    /** The frames mutagen reads from `wav`, and the cover's bytes. */
    std::map<juce::String, juce::String> readFrames (const juce::File& wav, juce::MemoryBlock& cover)
    {
        const auto coverFile = folder.getChildFile ("read cover");
        // The script writes this file only if it finds a front cover. A file left by an earlier
        // call would otherwise pass for the cover of a WAV that has none.
        coverFile.deleteFile();
        // With -c, sys.argv[0] is "-c" itself, so the script sees the WAV as argv[1] and the cover
        // file as argv[2].
        const auto read = run ({ python.getFullPathName(), "-c", readTagsScript, wav.getFullPathName(), coverFile.getFullPathName() });
        EXPECT_EQ (read.exitCode, 0) << read.output;
        std::map<juce::String, juce::String> frames;

        // Without trimEnd the final newline would give an empty last line, and so a frame with an
        // empty ID. Splitting at the first "=" leaves any later one in the text. A frame ID
        // printed twice keeps its last value.
        for (const auto& line : juce::StringArray::fromLines (read.output.trimEnd()))
            frames[line.upToFirstOccurrenceOf ("=", false, false)] = line.fromFirstOccurrenceOf ("=", false, false);

        cover = coverFile.existsAsFile() ? TestSignals::loadBytes (coverFile) : juce::MemoryBlock();
        return frames;
    }

    /** The other readers accept the file, hold `frames` of sound, and
        ffprobe finds the picture. */
    void expectReadersAccept (const juce::File& wav, bool withPicture, int frames = 22050)
    {
        const auto path = wav.getFullPathName();
        const auto probe = run ({ "ffprobe", "-v", "error", "-show_format", "-show_streams", path });
        EXPECT_EQ (probe.exitCode, 0) << probe.output;
        EXPECT_TRUE (probe.output.contains ("codec_name=pcm_s16le"));
        // Compared with withPicture, not just tested for true, so a picture that turns up where
        // none belongs fails too.
        EXPECT_EQ (probe.output.contains ("DISPOSITION:attached_pic=1"), withPicture) << probe.output;

        const auto sox = run ({ "sox", path, "-n", "stat" });
        EXPECT_EQ (sox.exitCode, 0) << sox.output;
        // sox counts samples over all channels, so this equals the frame count only because
        // convert() asks for one channel; a stereo output would give twice as many.
        EXPECT_TRUE (sox.output.contains ("Samples read:") && sox.output.fromFirstOccurrenceOf ("Samples read:", false, false).trimStart().getIntValue() == frames) << sox.output;

        const auto info = run ({ "sndfile-info", path });
        EXPECT_EQ (info.exitCode, 0) << info.output;
        EXPECT_TRUE (info.output.contains ("Frames      : " + juce::String (frames))) << info.output;
    }

    // The output's name comes from the input's without its extension, so large.mp3, large.flac and
    // large.m4a all become large_out.wav. Deleting it first makes sure that what a case reads back
    // is its own output.
    ConversionResult convert (const juce::File& input, float rate = 22050.0f)
    {
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), rate, 16, 1);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (TagsAndCoverTest, TagsAndCoverOfEveryTagFormatReachTheId3Chunk)
{
    // The snowman (U+2603) lies outside Latin-1, so this title has to come out as UTF-16, encoding
    // 1 in ID3, while the plain names in the cases below are expected as Latin-1, encoding 0.
    const juce::String snowman (juce::CharPointer_UTF8 ("Sn\xc3\xb6\xe2\x98\x83"));
    const auto png = makePicture ("cover.png");
    const auto jpeg = makePicture ("cover.jpg");

    struct Case
    {
        const char* name;
        juce::String options; // ffmpeg's, for the audio: no spaces in values
        juce::File cover;
        // The whole map is compared, so a frame that is not listed fails the case just as a
        // missing one does. TDRC is an ID3v2.4 frame: mutagen gives the date that name when it
        // loads the older date frames of an ID3v2.3 tag.
        std::map<juce::String, juce::String> frames; // ID: encoding and text
        // The track as LIST/INFO should hold it, or null where the case has no track and the check
        // is left out.
        const char* itrk;
        int length = 22050; // as ffmpeg decodes it: WMA keeps its codec's delay
    };

    const Case cases[] = {
        { "id3.mp3",
          "-c:a libmp3lame -id3v2_version 3 -metadata title=" + snowman + " -metadata artist=Tamsin -metadata album_artist=Various "
                                                                          "-metadata track=3/12 -metadata disc=1/2 -metadata date=2021-05-06 -metadata genre=Folk -metadata composer=Holst "
                                                                          "-metadata TBPM=128 -metadata TKEY=Am -metadata comment=live",
          png,
          { { "TIT2", "1:" + snowman }, { "TPE1", "0:Tamsin" }, { "TPE2", "0:Various" }, { "TRCK", "0:3/12" }, { "TPOS", "0:1/2" }, { "TDRC", "0:2021-05-06" }, { "TCON", "0:Folk" }, { "TCOM", "0:Holst" }, { "TBPM", "0:128" }, { "TKEY", "0:Am" }, { "COMM", "0:live" }, { "APIC", "image/png" } },
          "3/12" },
        // Totals apart from their numbers, as Vorbis comments keep them.
        { "vorbis.flac",
          "-c:a flac -metadata title=Harbour -metadata ALBUMARTIST=Crew -metadata TRACKNUMBER=4 -metadata TRACKTOTAL=9 "
          "-metadata DISCNUMBER=2 -metadata DISCTOTAL=3 -metadata BPM=99.6 -metadata INITIALKEY=C",
          jpeg,
          { { "TIT2", "0:Harbour" }, { "TPE2", "0:Crew" }, { "TRCK", "0:4/9" }, { "TPOS", "0:2/3" }, { "TBPM", "0:100" }, { "TKEY", "0:C" }, { "APIC", "image/jpeg" } },
          "4/9" },
        { "atoms.m4a",
          "-c:a aac -metadata title=Quay -metadata album_artist=Crew -metadata track=5/7 -metadata disc=2/2 -metadata composer=Britten",
          jpeg,
          { { "TIT2", "0:Quay" }, { "TPE2", "0:Crew" }, { "TRCK", "0:5/7" }, { "TPOS", "0:2/2" }, { "TCOM", "0:Britten" }, { "APIC", "image/jpeg" } },
          "5/7" },
        { "no cover.ogg", "-c:a libvorbis -metadata title=Plain -metadata artist=Tamsin", {}, { { "TIT2", "0:Plain" }, { "TPE1", "0:Tamsin" } }, nullptr },
        // ASF attributes (WM/TrackNumber) and an APEv2 tag (WavPack's).
        { "asf.wma", "-c:a wmav2 -metadata title=Wind -metadata artist=Tamsin -metadata album=Sea -metadata track=6/8", {}, { { "TIT2", "0:Wind" }, { "TPE1", "0:Tamsin" }, { "TALB", "0:Sea" }, { "TRCK", "0:6/8" } }, "6/8", 21504 },
        { "ape.wv", "-c:a wavpack -metadata title=Ape -metadata artist=Tamsin -metadata album=Sea -metadata track=2/5", {}, { { "TIT2", "0:Ape" }, { "TPE1", "0:Tamsin" }, { "TALB", "0:Sea" }, { "TRCK", "0:2/5" } }, "2/5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        // ffmpeg applies options to the next file named after them. Both inputs therefore come
        // first, then the mapping, codec and metadata options, and the output last.
        juce::StringArray arguments { "-i", makeSource().getFullPathName() };

        // The picture's bytes kept as they are, as an attached picture.
        if (c.cover != juce::File())
            arguments.addArray ({ "-i", c.cover.getFullPathName(), "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v", "attached_pic" });

        // Splits at every space, with no quote characters: a value with a space in it would fall
        // apart into separate arguments.
        arguments.addTokens (c.options, " ", "");
        arguments.add (input.getFullPathName());
        juce::String messages;
        ASSERT_TRUE (runFfmpeg (arguments, &messages)) << messages;

        const auto result = convert (input);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        juce::MemoryBlock cover;
        const auto frames = readFrames (result.file, cover);

        EXPECT_EQ (frames, c.frames);
        EXPECT_TRUE (c.cover == juce::File() ? cover.isEmpty() : cover == TestSignals::loadBytes (c.cover)) << "the picture's bytes unchanged";

        // LIST/INFO as before, with the total joined to the number.
        const auto bytes = TestSignals::loadBytes (result.file);
        // Built with an explicit length because the bytes contain zeros. A large cover can push
        // "data" beyond these 1,024 bytes; find then gives npos, the largest size_t, and the order
        // check below still holds. A missing id3 chunk gives npos on the left and fails it.
        const std::string text (static_cast<const char*> (bytes.getData()), juce::jmin ((size_t) 1024, bytes.getSize()));

        if (c.itrk != nullptr)
        {
            // Has to be an ASSERT, as the next line would otherwise point far outside the text.
            // The 8 there steps over the chunk's four-letter name and its four-byte size, and the
            // comparison ends at the zero that closes the value.
            ASSERT_NE (text.find ("ITRK"), std::string::npos);
            EXPECT_STREQ (text.c_str() + text.find ("ITRK") + 8, c.itrk);
        }

        // The id3 chunk comes before the data, and ffprobe reads the picture.
        EXPECT_LT (text.find ("id3 "), text.find ("data"));
        expectReadersAccept (result.file, c.cover != juce::File(), c.length);
    }
}

// An ID3v1 tag alone at the end, as lame writes it when asked to.
TEST_F (TagsAndCoverTest, AnId3v1TagAloneReachesTheId3Chunk)
{
    const auto lame = juce::File ("/usr/bin/lame");
    if (! lame.existsAsFile())
        GTEST_SKIP() << "needs lame (scripts/setup.sh installs it)";

    const auto input = folder.getChildFile ("v1.mp3");
    const auto made = run ({ lame.getFullPathName(), "--quiet", "--id3v1-only", "--tt", "One", "--ta", "Tamsin", "--tl", "Sea", "--tn", "7", makeSource().getFullPathName(), input.getFullPathName() });
    ASSERT_EQ (made.exitCode, 0) << made.output;

    const auto result = convert (input);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    juce::MemoryBlock cover;
    // The track is a bare 7: an ID3v1 tag has room for a track number but not for a total.
    const std::map<juce::String, juce::String> expected { { "TIT2", "0:One" }, { "TPE1", "0:Tamsin" }, { "TALB", "0:Sea" }, { "TRCK", "0:7" } };
    EXPECT_EQ (readFrames (result.file, cover), expected);
    EXPECT_TRUE (cover.isEmpty());
}

TEST_F (TagsAndCoverTest, AWavInputsId3ChunkIsReadLikeAnyTagSource)
{
    // UTF-8 and UTF-16 text of an ID3v2.4 tag, which FFmpeg does not read
    // from a WAV; its LIST/INFO title, which it does, comes first.
    const juce::String title (juce::CharPointer_UTF8 ("Title in ID3 \xe2\x98\x83"));
    // An emoji beyond U+FFFF, which takes a surrogate pair in UTF-16, followed by a letter that
    // Latin-1 does have.
    const juce::String albumArtist (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80 \xc3\x9c"));
    const auto png = makePicture ("cover.png");
    const auto input = folder.getChildFile ("tagged.wav");
    encode (makeSource(), input, "-c:a pcm_s16le -metadata title=Info");

    const auto write = run ({ python.getFullPathName(), "-c", writeTagsScript, input.getFullPathName(), title, albumArtist });
    ASSERT_EQ (write.exitCode, 0) << write.output;

    auto result = convert (input);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    juce::MemoryBlock cover;
    const auto frames = readFrames (result.file, cover);

    // The encodings follow the text, not the source tag: the track was stored as UTF-8 and the
    // comment as UTF-16, yet both come out as 0 because Latin-1 can hold them. Only the album
    // artist needs 1.
    const std::map<juce::String, juce::String> expected { { "TIT2", "0:Info" }, { "TPE2", "1:" + albumArtist }, { "TRCK", "0:7/9" }, { "TCOM", "0:Composer" }, { "COMM", "0:Said twice" } };
    EXPECT_EQ (frames, expected);
    EXPECT_TRUE (cover.isEmpty());
    expectReadersAccept (result.file, false);

    // An input in the very form asked for is not rewritten for its tags.
    const auto output = folder.getChildFile ("same form.wav");
    // The input is still 44.1 kHz, 16-bit and stereo like makeSource(), so this request matches it
    // in all three.
    EXPECT_EQ (convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 44100.0f, 16, 2).outcome, ConversionOutcome::alreadyInTargetForm);
    EXPECT_FALSE (output.exists());
}

// Checks the chunk's bytes directly and then through Id3Frames, with no outside program, so it
// also runs where the fixture's tests are skipped.
TEST (Id3Chunk, WhatItWritesReadsBackFrameByFrame)
{
    const juce::String surrogates (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80 and \xc3\xa9"));

    struct Case
    {
        juce::StringPairArray tags;
        juce::MemoryBlock cover;
        std::map<std::string, std::string> read; // by Id3Frames
    };

    const auto tagsOf = [] (std::initializer_list<std::pair<const char*, juce::String>> pairs)
    {
        juce::StringPairArray tags;

        for (const auto& [name, value] : pairs)
            tags.set (name, value);

        return tags;
    };

    // Only the opening bytes are real JPEG; the rest is filler. Id3Chunk::make gets no type with
    // the picture, so its kind can only come from the bytes themselves.
    const uint8_t jpeg[] = { 0xff, 0xd8, 0xff, 0xe0, 1, 2, 3 };
    const uint8_t gif[] = { 'G', 'I', 'F', '8', '9', 'a' };

    // In the third case the bpm "x" is not a number and is expected to vanish, and the date comes
    // back as its year alone, although mutagen reads the whole of 2021-05-06 in the test above.
    const Case cases[] = {
        { {}, {}, {} },
        // A picture of a kind ID3 cannot name is left out, and with it the chunk.
        { {}, juce::MemoryBlock (gif, sizeof (gif)), {} },
        { tagsOf ({ { "title", surrogates }, { "comment", surrogates }, { "album_artist", "Crew" }, { "date", "1999-12-31" }, { "bpm", "x" } }),
          juce::MemoryBlock (jpeg, sizeof (jpeg)),
          { { "title", surrogates.toStdString() }, { "comment", surrogates.toStdString() }, { "album_artist", "Crew" }, { "date", "1999" } } },
        { tagsOf ({ { "track", "1/2" }, { "key", juce::String (juce::CharPointer_UTF8 ("F\xe2\x99\xaf")) }, { "date", "2001" } }),
          {},
          { { "track", "1/2" }, { "key", "F\xe2\x99\xaf" }, { "date", "2001" } } },
    };

    for (const auto& c : cases)
    {
        const auto chunk = Id3Chunk::make (c.tags, c.cover);
        SCOPED_TRACE (c.tags.getDescription());

        // Nothing to store means no chunk at all, not an empty one. The cover's size stands for
        // its kind here: 7 bytes for the JPEG, 6 for the GIF, 0 for none. A new case with another
        // 7-byte picture would be taken for the JPEG.
        if (c.read.empty() && c.cover.getSize() != sizeof (jpeg))
        {
            EXPECT_EQ (chunk.getSize(), 0u);
            continue;
        }

        // 8 bytes of chunk header and 10 of tag header make 18, so anything more means there is at
        // least some frame data. It also keeps the reads up to bytes[17] inside the block.
        ASSERT_GT (chunk.getSize(), 18u);
        const auto* bytes = static_cast<const uint8_t*> (chunk.getData());
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "id3 ");
        EXPECT_EQ (chunk.getSize() % 2, 0u);

        // The chunk's size, then the tag's (seven bits a byte).
        const auto chunkSize = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        // Bytes 0, 0, 2, 9 give 2 * 128 + 9 = 265. This size leaves out the tag's own 10-byte
        // header, so the chunk size would be 275, and the whole block 8 + 275 + 1 = 284 with the
        // padding byte that RIFF wants after an odd size and does not count.
        const auto tagSize = (size_t) (bytes[14] << 21 | bytes[15] << 14 | bytes[16] << 7 | bytes[17]);
        EXPECT_EQ (chunk.getSize(), 8 + chunkSize + (chunkSize & 1));
        EXPECT_EQ (chunkSize, 10 + tagSize);
        // The length is given because the literal contains zeros: version 3, revision 0, no flags.
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes + 8), 6), std::string ("ID3\x03\x00\x00", 6));
        EXPECT_EQ ((bytes[14] | bytes[15] | bytes[16] | bytes[17]) & 0x80, 0);

        // The stream refers to the chunk's memory without copying it, so the chunk has to outlive
        // it.
        juce::MemoryInputStream stream (chunk, false);
        std::map<std::string, std::string> read;
        // Starts at 8, past the chunk's name and size, where the tag begins. emplace keeps the
        // first value if a name is reported twice.
        Id3Frames::read (stream, 8, (juce::int64) chunk.getSize(), 1024, [&read] (const char* name, std::string value)
                         { return read.emplace (name, std::move (value)), true; });
        EXPECT_EQ (read, c.read);
    }
}

TEST_F (TagsAndCoverTest, CoversTooLargeForFfmpegToBeShownAreReadUpToTheirCap)
{
    // Noise hardly compresses: a PNG of about 1.7 MB, past what FFmpeg is
    // shown of any file's metadata, and one of about 18 MB, past the cap.
    const auto makeNoise = [this] (const char* name, int side)
    {
        const auto file = folder.getChildFile (name);
        const auto size = juce::String (side) + "x" + juce::String (side);
        EXPECT_TRUE (runFfmpeg ({ "-f", "lavfi", "-i", "nullsrc=s=" + size + ",geq=r='random(1)*255':g='random(2)*255':b='random(3)*255'", "-frames:v", "1", file.getFullPathName() }));
        return file;
    };

    const auto large = makeNoise ("large.png", 1100);
    const auto tooLarge = makeNoise ("too large.png", 3500);
    // These two checks guard the premise: if an encoder packed the noise below 1.5 MiB or 16 MiB,
    // the cases would pass without reaching the limits they are about.
    ASSERT_GT (large.getSize(), 3 << 19);
    ASSERT_GT (tooLarge.getSize(), 16 << 20);

    struct Case
    {
        const char* name;
        const char* codec;
        juce::File cover;
        // Whether the picture should reach the output. The title and track are expected either
        // way: a cover over the cap must not cost the other tags.
        bool kept;
    };

    const Case cases[] = {
        { "large.mp3", "libmp3lame", large, true }, // ID3v2 at the start
        { "large.flac", "flac", large, true }, // a PICTURE block
        { "large.m4a", "aac", large, true }, // covr
        { "too large.mp3", "libmp3lame", tooLarge, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (runFfmpeg ({ "-i", makeSource().getFullPathName(), "-i", c.cover.getFullPathName(), "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v", "attached_pic", "-c:a", c.codec, "-metadata", "title=Large", "-metadata", "track=2/3", input.getFullPathName() }));

        const auto result = convert (input);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);

        juce::MemoryBlock cover;
        // Not const, because operator[] below adds an empty entry for a missing ID. A lost title
        // then shows as a failed comparison with "".
        auto frames = readFrames (result.file, cover);
        EXPECT_EQ (frames["TIT2"], "0:Large");
        EXPECT_EQ (frames["TRCK"], "0:2/3");
        EXPECT_EQ (frames.count ("APIC"), c.kept ? 1u : 0u);
        EXPECT_TRUE (c.kept ? cover == TestSignals::loadBytes (c.cover) : cover.isEmpty());
        // The caller is told of a dropped cover through the result, while the outcome itself is
        // still `written`.
        EXPECT_EQ (result.coverLeftOut, ! c.kept);
        expectReadersAccept (result.file, c.kept);

        // The output's own id3 chunk, over what FFmpeg is shown, read back
        // as a WAV input's.
        if (c.kept && juce::String (c.name).endsWith (".mp3"))
        {
            // Another rate is needed here: at 22,050 Hz the file would already be in the form
            // asked for and would not be converted. The new output is large_out_out.wav, so the
            // file being read is not the one deleted.
            const auto again = convert (result.file, 16000.0f);
            ASSERT_EQ (again.outcome, ConversionOutcome::written);
            frames = readFrames (again.file, cover);
            EXPECT_EQ (frames["TIT2"], "0:Large");
            EXPECT_TRUE (cover == TestSignals::loadBytes (c.cover));
        }
    }
}
