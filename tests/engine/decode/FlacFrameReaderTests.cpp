// FLAC frames are found in the raw bytes without FFmpeg's parser: every
// frame of a file must be found, from its start or from anywhere in it, and
// nothing the rules cannot vouch for may pass as a frame.
#include "AudioFormats.h"
#include "FfmpegDecoder.h"
#include "FlacFrameReader.h"
#include "InputFormatTable.h"
#include "TemporaryFolder.h"
#include "TestSignals.h"

#if ! JUCE_WINDOWS
#include "EncodedInputs.h"
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>

// Header parsing is tested on hand-built byte strings, and frame reading on whole FLAC files
// written into a temporary folder. For the files, FFmpeg's demuxer gives the offset where the
// frames begin, the reader is started on a byte range, and what it hands out is compared with the
// same bytes loaded into memory. A first read over the whole file then serves as the reference for
// reads in stretches and with other size hints. Damaged copies show what the reader still hands
// out, and how it reports where it stopped.
extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace
{
/** Appends the CRC-8 (polynomial 0x07), worked out bit by bit. */
std::vector<std::uint8_t> withCrc8 (std::vector<std::uint8_t> bytes)
{
    // The register starts at 0 and takes the top bit first. For the single byte 0x01, seven shifts
    // give 0x80, and the eighth pushes out the top bit and leaves 0x07, so the result is 01 07.
    unsigned crc = 0;

    for (auto byte : bytes)
    {
        crc ^= byte;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
    }

    bytes.push_back ((std::uint8_t) crc);
    return bytes;
}

// One frame as the tests compare it. The size is in bytes, and the number is counted by readFrames
// rather than read from each frame's own header.
struct Frame
{
    std::uint64_t number;
    int size;
};

/** The frames of [from, to) as the reader gives them, each checked
    against the file's bytes at the place it should come from. */
std::vector<Frame> readFrames (FlacFrameReader& reader, const juce::MemoryBlock& file, juce::int64 from, juce::int64 to, FlacFrameReader::Result& last)
{
    std::vector<Frame> frames;
    // start has to come before next, and its header gives the number of the first frame. If it
    // finds none, the list stays empty and `last` still tells the caller why, as for a stretch
    // that lies wholly inside one frame.
    last = reader.start (from, to);

    if (last != FlacFrameReader::Result::frame)
        return frames;

    auto* packet = av_packet_alloc();
    auto number = reader.getHeader().number;
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData());
    const auto* end = bytes + file.getSize();
    const std::uint8_t* expected = nullptr;

    while ((last = reader.next (*packet)) == FlacFrameReader::Result::frame)
    {
        // The first frame lies at or after `from`; each next one right
        // after the one before.
        const auto* at = expected != nullptr ? expected : std::search (bytes + from, end, packet->data, packet->data + std::min (packet->size, 64));
        EXPECT_LE (at + packet->size, end);

        // EXPECT_LE reports but does not stop, so the loop has to be left here or memcmp would
        // read past the loaded file. `last` then stays at frame, which fails the callers' checks
        // on it too.
        if (at + packet->size > end)
            break;

        EXPECT_EQ (std::memcmp (at, packet->data, (size_t) packet->size), 0);
        expected = at + packet->size;
        frames.push_back ({ number++, packet->size });
    }

    av_packet_free (&packet);
    return frames;
}

class FlacFrameReaderTest : public ::testing::Test
{
protected:
    FlacFrameReaderTest() { registerAudioFormats (formats); }

    /** Where the frames begin, from FFmpeg's demuxer. */
    static juce::int64 findFramesStart (const juce::File& file)
    {
        // The file name must be one the table knows, because the result is dereferenced unchecked.
        // A file that does not open gives -1, which the callers catch by asserting a start above
        // 0.
        FfmpegDecoder decoder (file, *InputFormatTable::findForFileName (file.getFileName()));
        return decoder.open() == FfmpegDecoder::Status::ok ? decoder.getFramesStartByte() : -1;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST (FlacFrameHeader, ReadsValidHeadersAndNothingElse)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool valid;
        bool variable;
        std::uint64_t number;
        std::uint32_t blockSize;
    };

    // The invalid entries after the first carry a correct CRC-8, so that only the named fault can
    // be what rejects them. Numbers are coded like UTF-8: cf a8 holds 15 and 40, and 15 * 64 + 40
    // = 1000. In the seven-byte form, a0 holds 32, shifted by 30 bits to 2^35, and 85 adds the 5.
    // Block sizes written out are stored less one: bf is 191, for 192, and 11 ff is 4607, for
    // 4608.
    const Case cases[] = {
        { "frame 0, 4096 frames", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x18, 0x00 }), true, false, 0, 4096 },
        { "frame 1000 in two bytes", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x18, 0xcf, 0xa8 }), true, false, 1000, 4096 },
        { "sample 2^35 + 5 in seven bytes", withCrc8 ({ 0xff, 0xf9, 0xc9, 0x18, 0xfe, 0xa0, 0x80, 0x80, 0x80, 0x80, 0x85 }), true, true, (1ull << 35) + 5, 4096 },
        { "block size in a byte", withCrc8 ({ 0xff, 0xf8, 0x69, 0x18, 0x00, 0xbf }), true, false, 0, 192 },
        { "block size in two bytes", withCrc8 ({ 0xff, 0xf8, 0x79, 0x18, 0x00, 0x11, 0xff }), true, false, 0, 4608 },
        { "rate in a byte and in two", withCrc8 ({ 0xff, 0xf8, 0x7d, 0x18, 0x00, 0x11, 0xff, 0xac, 0x44 }), true, false, 0, 4608 },
        { "192 frames, 1152 frames", withCrc8 ({ 0xff, 0xf8, 0x1c, 0x18, 0x00, 0x44 }), true, false, 0, 192 },
        { "wrong CRC-8", { 0xff, 0xf8, 0xc9, 0x18, 0x00, 0x00 }, false, false, 0, 0 },
        { "reserved bit after the sync code", withCrc8 ({ 0xff, 0xfa, 0xc9, 0x18, 0x00 }), false, false, 0, 0 },
        { "reserved block size", withCrc8 ({ 0xff, 0xf8, 0x09, 0x18, 0x00 }), false, false, 0, 0 },
        { "invalid rate", withCrc8 ({ 0xff, 0xf8, 0xcf, 0x18, 0x00 }), false, false, 0, 0 },
        { "reserved channels", withCrc8 ({ 0xff, 0xf8, 0xc9, 0xb8, 0x00 }), false, false, 0, 0 },
        { "reserved sample size", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x16, 0x00 }), false, false, 0, 0 },
        { "reserved bit after the sample size", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x19, 0x00 }), false, false, 0, 0 },
        { "a frame number in seven bytes", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x18, 0xfe, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 }), false, false, 0, 0 },
        { "a number that is not UTF-8", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x18, 0xcf, 0x28 }), false, false, 0, 0 },
        { "a lone continuation byte", withCrc8 ({ 0xff, 0xf8, 0xc9, 0x18, 0x80 }), false, false, 0, 0 },
        { "no sync code", withCrc8 ({ 0xff, 0xe8, 0xc9, 0x18, 0x00 }), false, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FlacFrameHeader header;
        ASSERT_EQ (FlacFrameHeader::parse (c.bytes.data(), c.bytes.size(), header), c.valid);

        // One byte short is never a header.
        FlacFrameHeader shorter;
        // The buffer really ends there as far as parse is told, so it must check the size before
        // it reads each optional field and the CRC-8.
        EXPECT_FALSE (FlacFrameHeader::parse (c.bytes.data(), c.bytes.size() - 1, shorter));

        if (! c.valid)
            continue;

        EXPECT_EQ (header.variableBlockSize, c.variable);
        EXPECT_EQ (header.number, c.number);
        EXPECT_EQ (header.blockSize, c.blockSize);
        // The length covers the whole header, the CRC-8 byte included.
        EXPECT_EQ (header.length, c.bytes.size());
    }
}

TEST (FlacFrameHeader, KnowsWhichFrameComesNext)
{
    // With a fixed block size the number counts frames, so 8 follows 7. With a variable one it
    // counts samples, so the block size is added: 1000 + 576 = 1576, and 1577 is already wrong.
    const FlacFrameHeader frame7 { false, 7, 4096, 6 }, frame8 { false, 8, 4096, 6 }, frame9 { false, 9, 4096, 6 };
    const FlacFrameHeader at1000 { true, 1000, 576, 7 }, at1576 { true, 1576, 4096, 7 }, at1577 { true, 1577, 4096, 7 };

    EXPECT_TRUE (frame7.isFollowedBy (frame8));
    EXPECT_FALSE (frame7.isFollowedBy (frame9));
    EXPECT_FALSE (frame8.isFollowedBy (frame7));
    EXPECT_TRUE (at1000.isFollowedBy (at1576));
    EXPECT_FALSE (at1000.isFollowedBy (at1577));
    // The number would fit, but the two headers differ in how they count, so one cannot follow the
    // other.
    EXPECT_FALSE (frame7.isFollowedBy (FlacFrameHeader { true, 8, 4096, 6 }));

    // The argument is the stream's fixed block size. It multiplies a frame number, and leaves a
    // sample number as it is.
    EXPECT_EQ (frame8.getFirstSample (4096), 8u * 4096u);
    EXPECT_EQ (at1576.getFirstSample (4096), 1576u);
}

TEST_F (FlacFrameReaderTest, FindsEveryFrameFromTheStartOrFromAnywhere)
{
    std::vector<juce::File> inputs { folder.getChildFile ("libflac.flac") };
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (TestSignals::writeIntegers (flac, inputs.back(), TestSignals::randomIntegers (2, 100003, 24, 7), 48000, 24));

#if ! JUCE_WINDOWS
    const auto wav = folder.getChildFile ("source.wav");
    TestSignals::writeIntegers (*formats.findFormatForFileExtension ("wav"), wav, TestSignals::randomIntegers (1, 90001, 16, 3), 44100, 16);
    inputs.push_back (folder.getChildFile ("ffmpeg.flac"));
    EncodedInputs::encode (wav, inputs.back(), "-c:a flac");
#endif

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName());
        const auto bytes = TestSignals::loadBytes (input);
        const auto start = findFramesStart (input);
        ASSERT_GT (start, 0);

        FlacFrameReader reader (input, start, 1 << 20);
        auto last = FlacFrameReader::Result::frame;
        // LLONG_MAX as the upper bound means up to the end of the file.
        const auto whole = readFrames (reader, bytes, start, LLONG_MAX, last);
        EXPECT_EQ (last, FlacFrameReader::Result::end);
        // Also guards the code below, which indexes the first two frames and takes a minimum
        // without the last one.
        ASSERT_GT (whole.size(), 10u);

        // Every byte after the metadata belongs to a frame, numbered in order.
        juce::int64 total = 0;

        for (size_t i = 0; i < whole.size(); ++i)
        {
            // Since readFrames counts up from the first header, this holds only if that header
            // says 0. That no frame is missing in between follows from the byte comparison and the
            // total.
            EXPECT_EQ (whole[i].number, i);
            total += whole[i].size;
        }

        EXPECT_EQ (start + total, (juce::int64) bytes.getSize());

        // Stretches cut anywhere (right at a frame, a byte into one, in the
        // middle of the data) give the same frames between them.
        std::vector<juce::int64> cuts { start, start + whole[0].size, start + whole[0].size + whole[1].size + 1 };
        juce::Random random (5);

        // The fixed seed gives the same cuts on every run. Two may coincide, and such an empty
        // stretch must simply give no frames.
        for (int i = 0; i < 12; ++i)
            cuts.push_back (start + random.nextInt ((int) ((juce::int64) bytes.getSize() - start)));

        // Three bytes are too few for a frame header, so this last stretch has to end cleanly with
        // nothing in it.
        cuts.push_back ((juce::int64) bytes.getSize() - 3);
        std::sort (cuts.begin() + 1, cuts.end());
        cuts.push_back (LLONG_MAX);

        std::vector<Frame> joined;

        for (size_t i = 0; i + 1 < cuts.size(); ++i)
        {
            // One reader is started again for each stretch, so start must leave nothing over from
            // the stretch before. A frame belongs to the stretch it begins in, even if it runs
            // past the upper bound. Otherwise a frame lying across a cut would be lost or given
            // twice, and the joined list would not match.
            const auto frames = readFrames (reader, bytes, cuts[i], cuts[i + 1], last);
            EXPECT_EQ (last, FlacFrameReader::Result::end) << "from " << cuts[i];
            joined.insert (joined.end(), frames.begin(), frames.end());
        }

        ASSERT_EQ (joined.size(), whole.size());

        for (size_t i = 0; i < whole.size(); ++i)
            EXPECT_TRUE (joined[i].number == whole[i].number && joined[i].size == whole[i].size) << i;

        // The shortest frame the stream declares is where a frame's end is
        // looked for first. Declared right or wrong (a byte too long, or
        // longer than any frame, past which lie only whole frames whose
        // CRCs come out 0 together), the same frames.
        const auto longest = std::max_element (whole.begin(), whole.end(), [] (const Frame& a, const Frame& b)
                                               { return a.size < b.size; });
        // The last frame is left out because it holds only the samples that remain and may be much
        // smaller than the others.
        const auto shortest = std::min_element (whole.begin(), whole.end() - 1, [] (const Frame& a, const Frame& b)
                                                { return a.size < b.size; });

        // With frames of 12000 to 13000 bytes, say, the hints would be 12000, 12001 and 39000. The
        // last reaches past several whole frames, so the reader must still find the ends before
        // it.
        for (const auto minBytes : { (size_t) shortest->size, (size_t) shortest->size + 1, (size_t) longest->size * 3 })
        {
            SCOPED_TRACE (minBytes);
            FlacFrameReader hinted (input, start, 1 << 20, minBytes);
            const auto frames = readFrames (hinted, bytes, start, LLONG_MAX, last);
            EXPECT_EQ (last, FlacFrameReader::Result::end);
            ASSERT_EQ (frames.size(), whole.size());

            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_TRUE (frames[i].number == whole[i].number && frames[i].size == whole[i].size) << i;
        }
    }
}

// Damage with intact frames after it must stop the reader as unverified. Damage in the last frame
// has nothing after it to confirm an end, so that frame is handed on up to the end of the file and
// flagged through endsUnchecked.
TEST_F (FlacFrameReaderTest, VouchesForNothingDamagedOrForeign)
{
    const auto original = folder.getChildFile ("original.flac");
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (TestSignals::writeIntegers (flac, original, TestSignals::randomIntegers (2, 40000, 16, 5), 44100, 16));
    const auto bytes = TestSignals::loadBytes (original);
    const auto start = findFramesStart (original);
    ASSERT_GT (start, 0);

    juce::MemoryBlock tag (128);
    tag.fillWith (' ');
    tag.copyFrom ("TAGtitle", 0, 8);

    struct Case
    {
        const char* what;
        size_t changeAt; // 0: none
        size_t cutAt; // 0: not cut
        const juce::MemoryBlock* appended;
        bool complete; // every frame found, to the end
        bool lastUnchecked; // the last frame handed on to the end of the file, its CRC left to the decoder
    };

    // The offsets 20 and 100 from the end are meant to fall inside the last frame, so a larger
    // offset or a shorter signal could change the outcome. With the tag, the last packet also
    // takes in the 128 appended bytes.
    const Case cases[] = {
        { "as it is", 0, 0, nullptr, true, false },
        { "a byte changed in the middle", bytes.getSize() / 2, 0, nullptr, false, false },
        { "a byte changed in the last frame", bytes.getSize() - 20, 0, nullptr, true, true },
        { "cut short", 0, bytes.getSize() - 100, nullptr, true, true },
        { "a tag after the last frame", 0, 0, &tag, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (bytes);

        // Flipping a bit changes the byte whatever its value was, which writing a constant would
        // not ensure.
        if (c.changeAt > 0)
            static_cast<std::uint8_t*> (changed.getData())[c.changeAt] ^= 0x10;

        if (c.cutAt > 0)
            changed.setSize (c.cutAt);

        if (c.appended != nullptr)
            changed.append (c.appended->getData(), c.appended->getSize());

        const auto input = folder.getChildFile ("changed.flac");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));

        FlacFrameReader reader (input, start, 1 << 20);
        auto last = FlacFrameReader::Result::frame;
        const auto frames = readFrames (reader, changed, start, LLONG_MAX, last);
        EXPECT_EQ (last, c.complete ? FlacFrameReader::Result::end : FlacFrameReader::Result::unverified);
        // Asked only after readFrames has run to its end, when the last frame has been dealt with.
        EXPECT_EQ (reader.endsUnchecked(), c.lastUnchecked);

        juce::int64 total = 0;

        for (const auto& frame : frames)
            total += frame.size;

        // What came before the damage came whole, and nothing from it on,
        // but a last frame whose end is left to the decoder.
        if (c.changeAt > 0 && ! c.lastUnchecked)
            EXPECT_LE (start + total, (juce::int64) c.changeAt);

        // The unchecked frame must reach exactly to the end of the changed file, so cut or
        // appended bytes count in the total.
        if (c.lastUnchecked)
            EXPECT_EQ (start + total, (juce::int64) changed.getSize());

        // Keeps the checks above from passing on an empty list: even with damage in the middle, at
        // least one frame before it must be found.
        EXPECT_GT (frames.size(), c.complete ? 5u : 0u);
    }
}
