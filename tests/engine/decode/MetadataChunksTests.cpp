// A WAV's or AIFF's metadata chunks are claims of a size: those FFmpeg would read
// whole are hidden from it when large, their tags read here with caps, and
// the file still converts with its tags.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "FfmpegFileInput.h"
#include "InputTags.h"
#include "MetadataChunks.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <algorithm>
#include <gtest/gtest.h>

// Small writers nest strings into WAV, AIFF, FLAC, MP4 and ID3v2 bytes, and the tests check what
// becomes of them in three stages. The scan tests pass the bytes from memory to
// MetadataChunks::scan and compare the offsets it hides, the bytes it shows in place of others,
// the length it skips at the start and the tags it gathers. The FfmpegFileInput tests set such
// changes by hand before open(), then read and seek through its avio context. The conversion tests
// save whole files, run convertToWav and look for the tags in the WAV it writes.
extern "C"
{
#include <libavformat/avio.h>
}

namespace
{
// A tenth of a second at 44.1 kHz. The conversions to 22050 Hz expect exactly half, 2205 frames,
// so this must stay even.
constexpr int dataFrames = 4410;

struct Chunk
{
    std::string id, payload;
};

std::string le32 (juce::uint32 value)
{
    std::string bytes (4, '\0');

    // The lowest byte goes first: 44100, or 0xac44, becomes 44 ac 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[(size_t) i] = (char) (value >> (8 * i));

    return bytes;
}

// The size field leaves out the pad byte that an odd payload gets so that the next chunk starts at
// an even offset. "Artist" with its terminator is 7 bytes: the field says 7, and 8 are written.
std::string chunk (const std::string& id, const std::string& payload)
{
    return id + le32 ((juce::uint32) payload.size()) + payload + ((payload.size() & 1) != 0 ? std::string (1, '\0') : std::string());
}

/** A LIST/INFO chunk's payload from its items. */
std::string info (const std::vector<Chunk>& items)
{
    std::string payload = "INFO";

    // The terminating null is part of the item's payload, so its size counts it, unlike the pad
    // byte that chunk() may add.
    for (const auto& item : items)
        payload += chunk (item.id, item.payload + std::string (1, '\0'));

    return payload;
}

/** A 16-bit mono 44.1 kHz WAV of a quiet ramp, with `before` ahead of its
    data chunk and `after` behind it. */
std::string makeWav (const std::vector<Chunk>& before, const std::vector<Chunk>& after = {})
{
    std::string body = "WAVE";
    // Each of the outer words packs two 16-bit fields, the lower half first: 0x00010001 is PCM and
    // one channel, 0x00100002 is 2 bytes a frame and 16 bits a sample. Between them, 88200 is
    // 44100 frames of 2 bytes a second.
    body += chunk ("fmt ", le32 (0x00010001) + le32 (44100) + le32 (88200) + le32 (0x00100002));

    for (const auto& c : before)
        body += chunk (c.id, c.payload);

    std::string samples;

    // Masking the high byte keeps samples below 4096, so the ramp starts again from 0 at frame
    // 4096.
    for (int i = 0; i < dataFrames; ++i)
        samples += std::string { (char) (i & 0xff), (char) ((i >> 8) & 0x0f) };

    body += chunk ("data", samples);

    for (const auto& c : after)
        body += chunk (c.id, c.payload);

    // The RIFF size counts everything after itself, which includes the "WAVE" that body starts
    // with.
    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

std::string be32 (juce::uint32 value)
{
    auto bytes = le32 (value);
    std::reverse (bytes.begin(), bytes.end());
    return bytes;
}

std::string aiffChunk (const std::string& id, const std::string& payload)
{
    return id + be32 ((juce::uint32) payload.size()) + payload + ((payload.size() & 1) != 0 ? std::string (1, '\0') : std::string());
}

/** The same as an AIFF file, its chunks around the sound data. */
std::string makeAiff (const std::vector<Chunk>& before, const std::vector<Chunk>& after = {})
{
    // One channel, the frames, 16 bits, and 44.1 kHz as an 80-bit float.
    std::string body = "AIFF" + aiffChunk ("COMM", std::string { 0, 1 } + be32 (dataFrames) + std::string { 0, 16 } + std::string ("\x40\x0e\xac\x44\0\0\0\0\0\0", 10));

    for (const auto& c : before)
        body += aiffChunk (c.id, c.payload);

    // SSND opens with two 32-bit fields, offset and block size, both zero here, before the first
    // sample.
    std::string samples (8, '\0');

    // AIFF samples are big-endian, so the high byte comes first, the reverse of makeWav.
    for (int i = 0; i < dataFrames; ++i)
        samples += std::string { (char) ((i >> 8) & 0x0f), (char) (i & 0xff) };

    body += aiffChunk ("SSND", samples);

    for (const auto& c : after)
        body += aiffChunk (c.id, c.payload);

    return "FORM" + be32 ((juce::uint32) body.size()) + body;
}

MetadataChunks::Found scan (const std::string& bytes)
{
    // The stream reads the string's own memory without a copy, so the bytes must outlive the scan.
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    return MetadataChunks::scan (stream, InputTags::maxValueBytes);
}

// Text that is not found gives -1, which is what npos becomes in the cast.
juce::int64 offsetOf (const std::string& bytes, const std::string& what, size_t from = 0)
{
    return (juce::int64) bytes.find (what, from);
}
} // namespace

TEST (MetadataChunks, HidesWhatFfmpegWouldReadWholeOnlyWhereItIsLarge)
{
    // One byte past the cap, so a chunk of this size is too large by itself, while two halves of
    // it are too large only together with something else.
    const auto large = (size_t) MetadataChunks::maxChunkBytes + 1;
    const std::string longComment (large, 'c');
    const std::string smallList = info ({ { "INAM", "Small" } });

    struct Case
    {
        const char* what;
        std::string file;
        std::vector<std::string> hidden; // the ids hidden, in file order, found from the start
        // Only what the scan must read itself, in file order. It stays empty where no chunk is
        // hidden, as FFmpeg then reads the tags.
        std::vector<std::pair<std::string, std::string>> tags;
    };

    // In the lists that add up, the first list and the x half fit under the cap, and the y half
    // takes the total past it. The small list after that is hidden too, though it would fit by
    // itself, and the one title expected comes from it. That case is looked up by its position, 3,
    // further down, so cases added before it would shift it.
    const Case cases[] = {
        { "small tags", makeWav ({ { "LIST", info ({ { "INAM", "Title" }, { "ICMT", "A comment" } }) } }), {}, {} },
        { "a large comment before the data",
          makeWav ({ { "LIST", info ({ { "INAM", "Title" }, { "ICMT", longComment }, { "IART", "Artist" } }) } }),
          { "LIST" },
          { { "title", "Title" }, { "comment", std::string (InputTags::maxValueBytes, 'c') }, { "artist", "Artist" } } },
        { "a large comment after the data", makeWav ({}, { { "LIST", info ({ { "ICMT", longComment } }) } }), { "LIST" }, { { "comment", std::string (InputTags::maxValueBytes, 'c') } } },
        // Many lists, each small, add up: the ones beyond the cap are hidden.
        { "small lists that add up", makeWav ({ { "LIST", smallList }, { "LIST", std::string (large / 2, 'x') }, { "LIST", std::string (large / 2, 'y') }, { "LIST", smallList } }), { "LIST", "LIST" }, { { "title", "Small" } } },
        { "a large extension chunk", makeWav ({ { "bext", std::string (large, 'b') } }), { "bext" }, {} },
        { "a large chunk FFmpeg skips anyway", makeWav ({ { "JUNK", std::string (large, 'j') } }), {}, {} },
        // An item that claims more than its list holds is read no further.
        { "an item longer than its list",
          makeWav ({ { "LIST", "INFO" + std::string ("ICMT") + le32 (0x7fffffff) + std::string (large, 'z') } }),
          { "LIST" },
          { { "comment", std::string (InputTags::maxValueBytes, 'z') } } },
        { "small AIFF tags", makeAiff ({ { "NAME", "Title" }, { "ANNO", "A comment" } }), {}, {} },
        { "a large AIFF comment, and a title after the sound",
          makeAiff ({ { "ANNO", longComment } }, { { "NAME", std::string (large, 't') } }),
          { "ANNO", "NAME" },
          { { "comment", std::string (InputTags::maxValueBytes, 'c') }, { "title", std::string (InputTags::maxValueBytes, 't') } } },
        { "a large AIFF author, a tag not kept", makeAiff ({ { "AUTH", std::string (large, 'a') } }), { "AUTH" }, {} },
        { "neither WAV nor AIFF", "FORM" + be32 (4) + "8SVX" + std::string (large, 'x'), {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = scan (c.file);
        ASSERT_EQ (found.hidden.size(), c.hidden.size());

        // An offset points at the chunk's four-letter id, not at its size or payload, since the id
        // is what gets replaced.
        for (size_t i = 0; i < found.hidden.size(); ++i)
            EXPECT_EQ (c.file.substr ((size_t) found.hidden[i], 4), c.hidden[i]);

        EXPECT_TRUE (found.tags == c.tags) << found.tags.size() << " tags";
    }

    // The hidden chunks are those past the cap, not the first small one.
    const auto& addingUp = cases[3].file;
    const auto found = scan (addingUp);
    ASSERT_EQ (found.hidden.size(), 2u);
    EXPECT_GT (found.hidden[0], offsetOf (addingUp, "xxxx"));
}

// The text is far longer than the cap, so each result must be cut, and the cut may not split a
// character.
TEST (InputTags, AValueIsCutAtACharacterWithinItsCap)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string unit; // what the text repeats
    };

    // One, two, three and four bytes a character, and a byte that is none.
    const Case cases[] = {
        { "ASCII", std::string (200000, 'a'), "a" },
        { "two bytes", "", "\xc3\xa9" },
        { "three bytes", "", "\xe2\x82\xac" },
        { "four bytes", "", "\xf0\x9f\x8e\xb5" },
        { "not UTF-8", "", "\xff" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto text = c.text;

        // ASCII is already full length and skips this. The others grow by whole units, so
        // three-byte text ends at 200001 bytes, never in mid-character.
        while (text.size() < 200000)
            text += c.unit;

        const auto valid = InputTags::makeValidUtf8 (text.c_str());
        const auto bytes = valid.getNumBytesAsUTF8();
        // A byte that is not UTF-8 must come out as three bytes, the length of U+FFFD in UTF-8, so
        // it is checked in threes rather than ones.
        const auto unitBytes = c.unit == "\xff" ? (size_t) 3 : c.unit.size();

        EXPECT_LE (bytes, InputTags::maxValueBytes);
        // No character is longer than four bytes, so a cut at a boundary loses three at most. Were
        // the cap 100, three-byte characters would give 99: within the cap, 99 + 4 above it, and
        // 99 a multiple of 3.
        EXPECT_GT (bytes + 4, InputTags::maxValueBytes);
        EXPECT_EQ (bytes % unitBytes, 0u);
    }

    EXPECT_EQ (InputTags::makeValidUtf8 ("short"), "short");
}

TEST (MetadataChunks, AFileWithAHugeCommentConvertsWithItsTags)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    // 3 MiB, far more than the whole output may measure in the last check.
    const std::string comment (3 << 20, 'c');
    const std::pair<const char*, std::string> inputs[] = {
        { "long comment.wav", makeWav ({ { "LIST", info ({ { "INAM", "Harbour" }, { "ICMT", comment } }) } }) },
        { "long comment.aiff", makeAiff ({ { "NAME", "Harbour" }, { "ANNO", comment } }) },
    };

    for (const auto& [name, bytes] : inputs)
    {
        SCOPED_TRACE (name);
        const auto input = folder.getChildFile (name);
        ASSERT_TRUE (TestSignals::saveBytes (input, bytes.data(), bytes.size()));

        const auto output = folder.getChildFile ("out.wav");
        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 22050.0f, 16, 1);
        ASSERT_EQ (result.outcome, ConversionOutcome::written);
        EXPECT_EQ (result.frames, dataFrames / 2);

        const auto written = TestSignals::loadBytes (output);
        // Built with an explicit size because the WAV is full of null bytes, which would otherwise
        // end the string early.
        const std::string text (static_cast<const char*> (written.getData()), written.getSize());
        // An assertion rather than an expectation, as the next line adds 8 to this position and
        // must not do so to npos.
        ASSERT_NE (text.find ("INAM"), std::string::npos);
        // The 8 bytes passed over are the item's id and size. The value is then read up to its
        // terminating null.
        EXPECT_EQ (juce::String (text.c_str() + text.find ("INAM") + 8), "Harbour");
        ASSERT_NE (text.find ("ICMT"), std::string::npos);
        EXPECT_TRUE (juce::String (text.c_str() + text.find ("ICMT") + 8).containsOnly ("c"));
        // The sound is only 2205 frames of 2 bytes, 4410 bytes in all, so this limit fails if the
        // 3 MiB comment is carried over uncut.
        EXPECT_LT (written.getSize(), (size_t) 128 * 1024);
        // Both inputs convert to the same path, so the first result is removed before the second
        // is written.
        output.deleteFile();
    }
}

TEST (MetadataChunks, AHiddenChunkReadsAsJunkWhereverTheReadsFall)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("bytes.bin");
    std::string bytes (200000, '\0');

    // Lowercase letters only, so an uppercase "JUNK" in what is read can come only from the
    // input's replacement.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) ('a' + i % 26);

    ASSERT_TRUE (TestSignals::saveBytes (file, bytes.data(), bytes.size()));

    // At the start, across the I/O buffer's 64 KiB, and at the very end.
    const juce::int64 hidden[] = { 0, 65534, 131070, 199996 };
    FfmpegFileInput input (file);

    // The positions are all given before open(), ahead of the first read.
    for (const auto position : hidden)
        input.hideChunkAt (position);

    ASSERT_TRUE (input.open());
    auto expected = bytes;

    for (const auto position : hidden)
        expected.replace ((size_t) position, 4, "JUNK");

    std::string got;
    // An odd length shares no factor with 64 KiB, so the ends of the pieces drift against the I/O
    // buffer's and the replaced bytes fall at varying places in a read.
    std::vector<unsigned char> piece (7919);

    // Zero or a negative result ends the loop, so a read error shows up below as missing bytes.
    for (int n; (n = avio_read (input.getContext(), piece.data(), (int) piece.size())) > 0;)
        got.append (reinterpret_cast<const char*> (piece.data()), (size_t) n);

    EXPECT_TRUE (got == expected);

    // And after a seek back into the middle of one.
    ASSERT_EQ (avio_seek (input.getContext(), 65536, SEEK_SET), 65536);
    unsigned char two[2];
    ASSERT_EQ (avio_read (input.getContext(), two, 2), 2);
    // The id hidden at 65534 covers 65534 to 65537, so a read from 65536 must give its last two
    // letters. The replacement goes by file position, not by how the reads got there.
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (two), 2), "NK");
}

namespace
{
/** A FLAC metadata block: type, with the last-block flag, and size. */
std::string flacBlock (int type, bool last, const std::string& payload)
{
    // FLAC sizes have 24 bits: substr (1) drops the top byte of the 32-bit number, so a payload
    // must stay under 16 MiB. A last block of type 4 with 34 bytes starts 84 00 00 22.
    return std::string { (char) (type | (last ? 0x80 : 0)) } + be32 ((juce::uint32) payload.size()).substr (1) + payload;
}

// A vendor string, a count, then the fields, each with its length in front. These numbers are
// little-endian, though the block header around them is big-endian.
std::string vorbisComment (const std::vector<std::string>& fields)
{
    std::string payload = le32 (4) + "test" + le32 ((juce::uint32) fields.size());

    for (const auto& field : fields)
        payload += le32 ((juce::uint32) field.size()) + field;

    return payload;
}

/** An ID3v2.4 tag of `bytes` of padding. */
std::string id3v2 (juce::uint32 bytes)
{
    // The length is given because the literal holds nulls: version 4, revision 0, no flags.
    std::string tag ("ID3\x04\0\0", 6);

    // Each size byte carries 7 bits, its top bit clear, so 300 is written 00 00 02 2c (2 * 128 +
    // 44). The size leaves out the 10-byte header.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += (char) ((bytes >> shift) & 0x7f);

    return tag + std::string (bytes, '\0');
}
} // namespace

TEST (MetadataChunks, ShowsFfmpegPaddingForLargeFlacBlocks)
{
    const auto large = (size_t) MetadataChunks::maxChunkBytes + 1;
    // With its 4-byte header this takes 38 bytes, which is why the first block after it is
    // expected at offset 38.
    const std::string streamInfo = flacBlock (0, false, std::string (34, '\0'));
    // Field names in mixed case must still give lowercase tag names.
    const auto longComment = vorbisComment ({ "title=Harbour", "COMMENT=" + std::string (large, 'c'), "ARTIST=Tamsin" });

    struct Case
    {
        const char* name;
        std::string blocks;
        std::vector<std::pair<size_t, int>> shown; // offset after fLaC, type byte FFmpeg sees
        std::vector<std::pair<std::string, std::string>> tags;
        std::string before = {};
    };

    // A block shown as padding has type 1 but keeps its last-block flag: 0x01 in the middle, 0x81
    // at the end. Without the flag FFmpeg would take the sound for more blocks. In the case of two
    // pictures, these fill the cap together and stay as they are; the small comment behind them
    // goes past it, so it is the one covered and its title is read here.
    const Case cases[] = {
        { "small blocks", flacBlock (4, false, vorbisComment ({ "TITLE=Harbour" })) + flacBlock (6, true, std::string (1000, 'p')), {}, {} },
        { "large comment, last", flacBlock (4, true, longComment), { { 38, 0x81 } }, { { "title", "Harbour" }, { "comment", std::string (InputTags::maxValueBytes, 'c') }, { "artist", "Tamsin" } } },
        { "large picture, then more", flacBlock (6, false, std::string (large, 'p')) + flacBlock (3, true, std::string (18, '\0')), { { 38, 0x01 } }, {} },
        { "large seektable and cuesheet", flacBlock (3, false, std::string (large, 's')) + flacBlock (5, true, std::string (large, 'q')), { { 38, 0x01 }, { 38 + 4 + large, 0x81 } }, {} },
        { "pictures past the cap in all",
          flacBlock (6, false, std::string (MetadataChunks::maxChunkBytes / 2, 'p')) + flacBlock (6, false, std::string (MetadataChunks::maxChunkBytes / 2, 'p')) + flacBlock (4, true, vorbisComment ({ "TITLE=Harbour" })),
          { { 38 + 2 * (4 + MetadataChunks::maxChunkBytes / 2), 0x81 } },
          { { "title", "Harbour" } } },
        // FFmpeg skips these unread already.
        { "large application and padding", flacBlock (2, false, std::string (large, 'a')) + flacBlock (1, true, std::string (large, '\0')), {}, {} },
        { "after an ID3v2 tag", flacBlock (6, true, std::string (large, 'p')), { { 38, 0x81 } }, {}, id3v2 (300) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.before + "fLaC" + streamInfo + c.blocks + std::string (64, '\xff');
        const auto found = scan (bytes);
        // FLAC has no four-letter ids: "JUNK" over a block header would overwrite its size as
        // well, so only the type byte is changed, through shown.
        EXPECT_TRUE (found.hidden.empty());
        ASSERT_EQ (found.shown.size(), c.shown.size());

        for (size_t i = 0; i < c.shown.size(); ++i)
        {
            // Expected offsets count from after "fLaC", while the scan's count from the start of
            // the file, including any ID3v2 tag.
            EXPECT_EQ (found.shown[i].first, (juce::int64) (c.before.size() + 4 + c.shown[i].first));
            EXPECT_EQ (found.shown[i].second, std::string (1, (char) c.shown[i].second));
        }

        EXPECT_EQ (found.tags, c.tags);
    }

    // A comment whose lengths claim more than the block holds gives what is there.
    const auto lying = "fLaC" + streamInfo + flacBlock (4, true, le32 (4) + "test" + le32 (1000) + le32 (0x7fffffff) + "TITLE=" + std::string (large, 't'));
    const auto found = scan (lying);
    ASSERT_EQ (found.tags.size(), 1u);
    EXPECT_EQ (found.tags[0].second.size(), InputTags::maxValueBytes);
}

TEST (MetadataChunks, AFlacWithHugeBlocksConvertsWithItsTags)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    const auto plain = folder.getChildFile ("plain.flac");
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (TestSignals::writeIntegers (flac, plain, TestSignals::randomIntegers (1, dataFrames, 16, 7), 44100, 16));
    const auto written = TestSignals::loadBytes (plain);
    std::string bytes (static_cast<const char*> (written.getData()), written.getSize());
    ASSERT_EQ (bytes.substr (0, 4), "fLaC");

    // Ours go after STREAMINFO, the last of them taking its last-block flag.
    const bool streamInfoLast = (bytes[4] & 0x80) != 0;
    bytes[4] = (char) (bytes[4] & 0x7f);
    const std::string comment (3 << 20, 'c');
    // Offset 42 is just past STREAMINFO: 4 bytes of "fLaC", a 4-byte header and 34 of payload.
    // Each 3 MiB block fits the 24-bit size. The picture gets the flag cleared above, so the chain
    // ends where it did before.
    bytes.insert (42, flacBlock (4, false, vorbisComment ({ "TITLE=Harbour", "COMMENT=" + comment })) + flacBlock (6, streamInfoLast, std::string (3 << 20, 'p')));

    const auto input = folder.getChildFile ("huge blocks.flac");
    ASSERT_TRUE (TestSignals::saveBytes (input, bytes.data(), bytes.size()));

    const auto output = folder.getChildFile ("out.wav");
    const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 22050.0f, 16, 1);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (result.frames, dataFrames / 2);

    const auto out = TestSignals::loadBytes (output);
    const std::string text (static_cast<const char*> (out.getData()), out.getSize());
    ASSERT_NE (text.find ("INAM"), std::string::npos);
    EXPECT_EQ (juce::String (text.c_str() + text.find ("INAM") + 8), "Harbour");
    ASSERT_NE (text.find ("ICMT"), std::string::npos);
    EXPECT_TRUE (juce::String (text.c_str() + text.find ("ICMT") + 8).containsOnly ("c"));
    EXPECT_LT (out.getSize(), (size_t) 128 * 1024);
}

namespace
{
std::string atom (const std::string& type, const std::string& payload)
{
    // Unlike a RIFF chunk's, an atom's size counts its own 8-byte header, and there is no padding:
    // 84 bytes of payload give 92.
    return be32 ((juce::uint32) (8 + payload.size())) + type + payload;
}

/** An iTunes-style item: its data atom of `kind` (1 text, 13 JPEG). */
std::string mp4Item (const std::string& type, const std::string& value, int kind = 1)
{
    return atom (type, atom ("data", be32 ((juce::uint32) kind) + be32 (0) + value));
}

/** ftyp, an mdat given 64-bit size, and a moov of `moovChildren`. */
std::string makeMp4 (const std::string& moovChildren)
{
    const std::string samples (100, '\x21');
    // A size of 1 means that the real one follows the type as 64 bits.
    std::string mdat = be32 (1) + "mdat";

    // The 16 are the size, type and 64-bit size themselves, so 100 bytes of samples give 116. The
    // moov comes after this atom, so the scan reaches it only by reading the long size correctly.
    for (int shift = 56; shift >= 0; shift -= 8)
        mdat += (char) (((juce::uint64) (16 + samples.size()) >> shift) & 0xff);

    return atom ("ftyp", "M4A " + be32 (0) + "M4A isom") + mdat + samples + atom ("moov", moovChildren);
}
} // namespace

TEST (MetadataChunks, ShowsFfmpegFreeAtomsForMp4MetadataPastItsCap)
{
    const auto large = (size_t) MetadataChunks::maxChunkBytes + 1;
    const auto title = mp4Item ("\xa9nam", "Harbour");
    const auto cover = mp4Item ("covr", std::string (large, '\xd8'), 13);
    const auto half = mp4Item ("\xa9lyr", std::string (MetadataChunks::maxChunkBytes / 2, 'l'));
    const auto trackHeader = atom ("tkhd", std::string (84, '\0'));
    // The ISO form of meta has four bytes of version and flags before its children. The QuickTime
    // case below leaves them out, so the scan has to cope with both.
    const auto iso = [] (const std::string& items)
    { return atom ("meta", be32 (0) + atom ("hdlr", std::string (25, '\0')) + atom ("ilst", items)); };

    struct Case
    {
        const char* name;
        std::string moov;
        // An entry is either a whole atom or only its four-byte type.
        std::vector<std::string> shownAt; // the atoms shown as free, found in the file
    };

    // The "\xa9" literals are split before "cmt" because c is a hex digit and would be taken into
    // the escape; "\xa9nam" needs no split. In the case of items past the cap, only the comment
    // that overruns it is shown as free. The small title after it still fits and stays visible,
    // unlike a small LIST behind an overrun in a WAV.
    const Case cases[] = {
        { "small items", atom ("udta", iso (title + mp4Item ("covr", std::string (1000, '\xd8'), 13))), {} },
        { "a large cover", atom ("udta", iso (title + cover)), { cover } },
        { "items past the cap in all", atom ("udta", iso (title + half + mp4Item ("\xa9"
                                                                                  "cmt",
                                                                                  std::string (MetadataChunks::maxChunkBytes / 2, 'c'))
                                                          + title)),
          { "\xa9"
            "cmt" } },
        { "QuickTime's meta, no version", atom ("udta", atom ("meta", atom ("hdlr", std::string (25, '\0')) + atom ("ilst", cover))), { cover } },
        { "a QuickTime string in udta", atom ("udta", atom ("\xa9"
                                                            "cmt",
                                                            std::string (large, 'c'))),
          { "\xa9"
            "cmt" } },
        { "a track's udta", atom ("trak", trackHeader + atom ("udta", iso (cover))), { cover } },
        // Sample tables grow with the sound, not the tags: FFmpeg's to read.
        { "a large sample table", atom ("trak", trackHeader + atom ("mdia", atom ("stsz", std::string (large, '\0')))), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = makeMp4 (c.moov);
        const auto found = scan (bytes);
        EXPECT_TRUE (found.hidden.empty());
        EXPECT_TRUE (found.tags.empty());
        ASSERT_EQ (found.shown.size(), c.shownAt.size());

        for (size_t i = 0; i < c.shownAt.size(); ++i)
        {
            // A whole atom has its type after the 4-byte size. Anything of 8 bytes or fewer is
            // taken as the type itself.
            const auto type = c.shownAt[i].size() > 8 ? c.shownAt[i].substr (4, 4) : c.shownAt[i];
            // The offset is the type's, four bytes into the atom: its size stays, so FFmpeg can
            // step over the "free" atom to the next one. The search starts at moov to pass over
            // ftyp and the samples.
            EXPECT_EQ (found.shown[i].first, offsetOf (bytes, type, (size_t) offsetOf (bytes, "moov")));
            EXPECT_EQ (found.shown[i].second, "free");
        }
    }

    // Sizes that claim more than their parent holds end the walk.
    const auto lying = makeMp4 (be32 (0x7fffffff) + "udta" + iso (cover));
    EXPECT_TRUE (scan (lying).shown.empty());
}

TEST (MetadataChunks, SkipsLargeId3v2TagsAtTheStartOfAnyFile)
{
    // The cap itself is enough here, as the 10-byte header takes the tag past it.
    const auto large = (juce::uint32) MetadataChunks::maxChunkBytes;
    const std::string frames (3000, '\xff');
    const auto streamInfo = "fLaC" + flacBlock (0, true, std::string (34, '\0'));

    struct Case
    {
        const char* name;
        std::string bytes;
        // Bytes from the start of the file to the end of the last tag, headers included: two tags
        // of half the cap give 20 more than the cap.
        juce::int64 skipped;
    };

    const Case cases[] = {
        { "no tag", frames, 0 },
        { "a small tag", id3v2 (1000) + frames, 0 },
        { "a large tag", id3v2 (large) + frames, 10 + (juce::int64) large },
        { "small tags, large in all", id3v2 (large / 2) + id3v2 (large / 2) + frames, 20 + (juce::int64) large },
        { "a large tag before a FLAC stream", id3v2 (large) + streamInfo + frames, 10 + (juce::int64) large },
        // FFmpeg finds nothing after it either way.
        { "a tag that claims more than the file", id3v2 (large).substr (0, 20000), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto found = scan (c.bytes);
        EXPECT_EQ (found.skipped, c.skipped);
        EXPECT_TRUE (found.hidden.empty() && found.shown.empty() && found.tags.empty());
    }
}

TEST (MetadataChunks, ASkippedStartIsNoPartOfTheFileFfmpegReads)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("bytes.bin");
    std::string bytes (100000, '\0');

    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) ('a' + i % 26);

    ASSERT_TRUE (TestSignals::saveBytes (file, bytes.data(), bytes.size()));

    // Shown bytes stay where they are in the file.
    FfmpegFileInput input (file);
    // Both calls use file offsets, so 1500 in the file is 500 in what FFmpeg reads, once the first
    // 1000 bytes are gone.
    input.skipStart (1000);
    input.showBytesAt (1500, "JUNK");
    ASSERT_TRUE (input.open());
    auto* io = input.getContext();
    auto expected = bytes.substr (1000);
    expected.replace (500, 4, "JUNK");

    // The reported size leaves out the skipped start: 99000 of 100000 bytes.
    EXPECT_EQ (avio_size (io), (int64_t) expected.size());
    std::string got (expected.size(), '\0');
    ASSERT_EQ (avio_read (io, reinterpret_cast<unsigned char*> (got.data()), (int) got.size()), (int) got.size());
    EXPECT_TRUE (got == expected);

    // Seeks back into the file and to its end, in the same offsets.
    for (const auto at : { (int64_t) 500, (int64_t) expected.size() - 4 })
    {
        // The first target is the replaced "JUNK", the second the last four bytes, so a seek that
        // forgot the skipped 1000 would read the wrong letters at either.
        ASSERT_EQ (avio_seek (io, at, SEEK_SET), at);
        unsigned char four[4];
        ASSERT_EQ (avio_read (io, four, 4), 4);
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (four), 4), expected.substr ((size_t) at, 4));
        EXPECT_EQ (avio_tell (io), at + 4);
    }
}
