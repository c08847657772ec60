// A long FLAC stream is decoded in pieces on several threads: the output
// must be the very bytes that decoding it whole gives, and a file cut short
// or damaged anywhere must still be refused.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "FlacFrameReader.h"
#include "InputFormatTable.h"
#include "SegmentedDecoder.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#if ! JUCE_WINDOWS
#include "EncodedInputs.h"
#endif

extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace
{
constexpr int rate = 48000;

struct Decoded
{
    std::vector<float> samples; // interleaved
    bool failed = false;
    FfmpegDecoder::Status failure = FfmpegDecoder::Status::ok;
};

Decoded decodeAll (BlockDecoder& decoder, int channels)
{
    Decoded result;
    juce::AudioBuffer<float> block (channels, 3000);

    for (;;)
    {
        const auto n = decoder.read (block.getArrayOfWritePointers(), 3000);

        if (n <= 0)
        {
            result.failed = n < 0;
            return result;
        }

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                result.samples.push_back (block.getSample (ch, i));
    }
}

/** The file as one decoder of the usual kind makes it. */
Decoded decodeWhole (const juce::File& file, int frameThreads = 1)
{
    FfmpegDecoder decoder (file, *InputFormatTable::findForFileName (file.getFileName()));
    decoder.setFrameThreads (frameThreads);

    if (const auto status = decoder.open(); status != FfmpegDecoder::Status::ok)
        return { {}, true, status };

    auto result = decodeAll (decoder, decoder.getNumChannels());
    result.failure = decoder.getFailure();
    return result;
}

/** The file as two decoders make it in stretches; `takeOvers` counts the
    usual decoders opened to take over. */
Decoded decodeInPieces (const juce::File& file, int chunkFrames, int& takeOvers)
{
    const auto& format = *InputFormatTable::findForFileName (file.getFileName());
    std::vector<std::unique_ptr<FfmpegDecoder>> decoders;

    for (int i = 0; i < 2; ++i)
    {
        decoders.push_back (std::make_unique<FfmpegDecoder> (file, format));

        if (const auto status = decoders.back()->open(); status != FfmpegDecoder::Status::ok)
            return { {}, true, status };

        EXPECT_NE (decoders.back()->getPieces(), FfmpegDecoder::Pieces::none);
    }

    const auto channels = decoders.front()->getNumChannels();
    // An MP3 stream's one demuxer is opened as it starts; any decoder
    // opened after that takes over.
    bool started = false;
    SegmentedDecoder segmented (std::move (decoders), channels, chunkFrames, [&]
                                {
                                    takeOvers += started ? 1 : 0;
                                    return std::make_unique<FfmpegDecoder> (file, format); });
    started = true;
    auto result = decodeAll (segmented, channels);
    result.failure = segmented.getFailure();
    return result;
}

struct Comparison
{
    bool wholeFailed;
    int takeOvers;
};

/** Decodes the file whole and in pieces, and expects the same: samples, or
    the same failure. */
Comparison expectPiecesAsWhole (const juce::File& file)
{
    const auto whole = decodeWhole (file);
    int takeOvers = 0;
    const auto pieces = decodeInPieces (file, 3001, takeOvers);
    EXPECT_EQ (pieces.failed, whole.failed);
    EXPECT_EQ (pieces.failure, whole.failure);
    EXPECT_TRUE (pieces.samples == whole.samples) << pieces.samples.size() << " samples against " << whole.samples.size();
    return { whole.failed, takeOvers };
}

class SegmentedDecodingTest : public ::testing::Test
{
protected:
    SegmentedDecodingTest() { registerAudioFormats (formats); }
    ~SegmentedDecodingTest() override { wholeOnly(); }

    // Pieces that do not line up with FLAC's blocks of 4096 or 4608 frames.
    static void inPieces() { setDecodingInPieces (1, 10007); }
    static void wholeOnly() { setDecodingInPieces (INT_MAX, 1 << 19); }

    ConversionResult convert (const juce::File& input, const juce::String& outputName, float outRate, int bits, int channels)
    {
        return convertToWav (formats, input.getFullPathName(), folder.getChildFile (outputName).getFullPathName(), outRate, bits, channels);
    }

    juce::File makeFlac (const juce::String& name, int channels, int bits, int frames)
    {
        const auto file = folder.getChildFile (name);
        juce::FlacAudioFormat flac;
        EXPECT_TRUE (TestSignals::writeIntegers (flac, file, TestSignals::randomIntegers (channels, frames, bits, 7), rate, bits));
        return file;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (SegmentedDecodingTest, PiecesGiveTheSameBytesAsOneDecoder)
{
    std::vector<juce::File> inputs { makeFlac ("stereo24.flac", 2, 24, 100003), makeFlac ("mono16.flac", 1, 16, 60000) };

#if ! JUCE_WINDOWS
    // As the flac tools make them, with a seek table.
    const auto wav = folder.getChildFile ("source.wav");
    TestSignals::writeIntegers (*formats.findFormatForFileExtension ("wav"), wav, TestSignals::randomIntegers (2, 90001, 16, 3), rate, 16);
    inputs.push_back (folder.getChildFile ("ffmpeg.flac"));
    EncodedInputs::encode (wav, inputs.back(), "-c:a flac");

    // MP3 in every shape of frame and reservoir: constant and variable
    // rates, high and low, MPEG-1, 2 and 2.5, stereo, joint and mono; long
    // enough for several stretches of packets.
    const auto longWav = folder.getChildFile ("long.wav");
    TestSignals::writeIntegers (*formats.findFormatForFileExtension ("wav"), longWav, TestSignals::randomIntegers (2, 20 * rate, 16, 4), rate, 16);

    const char* mp3s[][2] = {
        { "cbr320.mp3", "-c:a libmp3lame -b:a 320k" },
        { "v2.mp3", "-c:a libmp3lame -q:a 2" },
        { "cbr32mono.mp3", "-c:a libmp3lame -b:a 32k -ac 1" },
        { "lsf22k.mp3", "-c:a libmp3lame -b:a 24k -ar 22050" },
        { "mpeg25.mp3", "-c:a libmp3lame -b:a 8k -ar 8000 -ac 1" },
        { "v6joint.mp3", "-c:a libmp3lame -q:a 6 -joint_stereo 1 -ar 44100" },
    };

    for (const auto& mp3 : mp3s)
    {
        inputs.push_back (folder.getChildFile (mp3[0]));
        EncodedInputs::encode (longWav, inputs.back(), mp3[1]);
    }
#endif

    struct Target
    {
        float rate;
        int bits, channels;
    };

    // Lossless (the samples themselves), and through the resampler and dither.
    const Target targets[] = { { (float) rate, 24, 2 }, { 44100.0f, 16, 1 } };

    for (const auto& input : inputs)
    {
        {
            // The decoders' own samples, with no stretch handed back.
            SCOPED_TRACE (input.getFileName());
            const auto compared = expectPiecesAsWhole (input);
            EXPECT_FALSE (compared.wholeFailed);
            EXPECT_EQ (compared.takeOvers, 0);
        }

        for (const auto& target : targets)
        {
            SCOPED_TRACE (input.getFileName() + " to " + juce::String (target.rate) + "/" + juce::String (target.bits));
            wholeOnly();
            ASSERT_EQ (convert (input, "whole.wav", target.rate, target.bits, target.channels).outcome, ConversionOutcome::written);
            inPieces();
            ASSERT_EQ (convert (input, "pieces.wav", target.rate, target.bits, target.channels).outcome, ConversionOutcome::written);

            const auto whole = TestSignals::loadBytes (folder.getChildFile ("whole.wav"));
            const auto pieces = TestSignals::loadBytes (folder.getChildFile ("pieces.wav"));
            EXPECT_GT (whole.getSize(), 100000u);
            EXPECT_TRUE (whole == pieces);

            folder.getChildFile ("whole.wav").deleteFile();
            folder.getChildFile ("pieces.wav").deleteFile();
        }
    }
}

TEST_F (SegmentedDecodingTest, ACutOrDamagedFileIsRefusedInAnyPiece)
{
    const auto original = makeFlac ("original.flac", 2, 24, 100003);
    const auto bytes = TestSignals::loadBytes (original);
    const auto size = bytes.getSize();

    struct Case
    {
        const char* what;
        size_t cutAt; // 0: not cut
        size_t flipAt; // 0: no byte changed
    };

    // The first piece, one in the middle, the last one.
    const Case cases[] = {
        { "cut in the middle", size / 2, 0 },
        { "cut in the last piece", size - size / 20, 0 },
        { "a byte changed in the first piece", 0, size / 10 },
        { "a byte changed in a later piece", 0, size * 7 / 10 },
    };

    inPieces();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (bytes);

        if (c.cutAt > 0)
            changed.setSize (c.cutAt);

        if (c.flipAt > 0)
            static_cast<uint8_t*> (changed.getData())[c.flipAt] ^= 0x5a;

        const auto input = folder.getChildFile ("changed.flac");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));

        EXPECT_EQ (convert (input, "out.wav", 44100.0f, 16, 2).outcome, ConversionOutcome::damagedInput);
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}

TEST_F (SegmentedDecodingTest, WhatTheFramesCannotVouchForIsDecodedTheUsualWay)
{
    const auto original = makeFlac ("original.flac", 2, 16, 60000);
    const auto bytes = TestSignals::loadBytes (original);
    const auto size = bytes.getSize();

    juce::MemoryBlock tag (128), zeros (100);
    tag.fillWith (' ');
    tag.copyFrom ("TAGtitle", 0, 8);
    zeros.fillWith (0);

    struct Case
    {
        const char* what;
        size_t flipAt; // 0: no byte changed
        size_t insertAt; // 0: nothing inserted
        const juce::MemoryBlock* appended;
        bool takesOver;
        bool headersInTheMiddle = false;
    };

    const Case cases[] = {
        { "as it is", 0, 0, nullptr, false },
        // Each parses, none begins a frame: finding none must stay cheap.
        { "a run of headers that begin no frame", 0, 0, nullptr, true, true },
        { "a byte changed in the middle", size / 2, 0, nullptr, true },
        { "a byte of junk in the middle", 0, size / 2, nullptr, true },
        // The last frame is handed on with what follows it; FFmpeg's decoder
        // finds where it ends, and the rest is no damage: decoded once.
        { "a tag after the last frame", 0, 0, &tag, false },
        { "zeros after the last frame", 0, 0, &zeros, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (bytes);

        if (c.flipAt > 0)
            static_cast<uint8_t*> (changed.getData())[c.flipAt] ^= 0x5a;

        if (c.insertAt > 0)
            changed.insert ("\x42", 1, c.insertAt);

        if (c.appended != nullptr)
            changed.append (c.appended->getData(), c.appended->getSize());

        if (c.headersInTheMiddle)
        {
            // Frame 0 of 4096 frames, 44.1 kHz, stereo, 16 bits, then its
            // CRC-8, over and over.
            const uint8_t header[] = { 0xff, 0xf8, 0xc9, 0x18, 0x00, 0xc2 };
            auto* data = static_cast<uint8_t*> (changed.getData());

            for (size_t at = size / 3; at + sizeof (header) < size * 2 / 3; at += sizeof (header))
                std::copy_n (header, sizeof (header), data + at);
        }

        const auto input = folder.getChildFile ("changed.flac");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));

        // Whatever the usual way makes of it, samples or a failure.
        EXPECT_EQ (expectPiecesAsWhole (input).takeOvers > 0, c.takesOver);
    }
}

TEST_F (SegmentedDecodingTest, TheUsualWayGoesOnFromTheFirstSampleNotHandedOn)
{
    // One frame in the middle taken out, and the stream's length made to
    // match: FFmpeg decodes what is there, but the pieces cannot vouch for
    // the frame before the gap, whose next frame is not the one it names.
    const auto original = makeFlac ("original.flac", 2, 16, 240000);
    FfmpegDecoder probe (original, *InputFormatTable::findForFileName ("x.flac"));
    ASSERT_EQ (probe.open(), FfmpegDecoder::Status::ok);

    std::vector<juce::int64> frameStarts;
    FlacFrameReader reader (original, probe.getFramesStartByte(), 1 << 20);
    ASSERT_EQ (reader.start (probe.getFramesStartByte(), LLONG_MAX), FlacFrameReader::Result::frame);
    auto* packet = av_packet_alloc();

    while (reader.next (*packet) == FlacFrameReader::Result::frame)
        frameStarts.push_back (reader.getNextFrameByte() - packet->size);

    av_packet_free (&packet);
    ASSERT_GT (frameStarts.size(), 20u);

    auto bytes = TestSignals::loadBytes (original);
    auto* data = static_cast<uint8_t*> (bytes.getData());
    const auto gone = frameStarts.size() / 2;
    const auto from = (size_t) frameStarts[gone], to = (size_t) frameStarts[gone + 1];

    // STREAMINFO's 36-bit count of samples, less one block.
    const auto blockSize = (juce::int64) ((data[10] << 8) | data[11]);
    auto total = ((juce::int64) (data[21] & 0x0f) << 32) | (juce::int64) juce::ByteOrder::bigEndianInt (data + 22);
    total -= blockSize;
    data[21] = (uint8_t) ((data[21] & 0xf0) | ((total >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        data[22 + i] = (uint8_t) (total >> (24 - 8 * i));

    bytes.removeSection (from, to - from);
    const auto input = folder.getChildFile ("gap.flac");
    ASSERT_TRUE (TestSignals::saveBytes (input, bytes.getData(), bytes.getSize()));

    // The same samples as one decoder from the start, from one decoder that
    // went on where the pieces stopped, not one that gave up and another.
    const auto compared = expectPiecesAsWhole (input);
    EXPECT_FALSE (compared.wholeFailed);
    EXPECT_EQ (compared.takeOvers, 1);
}

#if ! JUCE_WINDOWS
TEST_F (SegmentedDecodingTest, AChangedMp3ComesOutAsDecodingItWholeMakesIt)
{
    const auto wav = folder.getChildFile ("source.wav");
    TestSignals::writeIntegers (*formats.findFormatForFileExtension ("wav"), wav, TestSignals::randomIntegers (2, 15 * rate, 16, 9), rate, 16);
    const auto original = folder.getChildFile ("original.mp3");
    EncodedInputs::encode (wav, original, "-c:a libmp3lame -q:a 2");
    const auto bytes = TestSignals::loadBytes (original);
    const auto size = bytes.getSize();

    struct Case
    {
        const char* what;
        size_t changeAt; // 0: no byte changed
        std::uint8_t mask;
        size_t cutAt; // 0: not cut
        size_t insertAt; // 0: nothing inserted
        bool longerHeader = false; // the Xing header's count of frames made huge
        const char* appended = nullptr; // bytes after the last frame
        size_t appendedSize = 0;
    };

    // Whether the decoder notices a changed byte depends on the byte: the
    // point is that both ways agree. A header that declares hours more than
    // the file holds must not cost a hand-over for every stretch it names.
    const Case cases[] = {
        { "as it is", 0, 0, 0, 0 },
        { "cut in the middle", 0, 0, size / 2, 0 },
        { "cut in the last stretch", 0, 0, size - size / 30, 0 },
        { "audio data changed", size / 3, 0xff, 0, 0 },
        { "audio data changed near the end", size - 2000, 0x0f, 0, 0 },
        { "junk in the middle", 0, 0, 0, size / 2 },
        { "declares far more than it holds", 0, 0, 0, 0, true },
        // Bytes the demuxer hands on as one more packet: no damage, and no
        // reason to decode the file again.
        { "zeros after the last frame", 0, 0, 0, 0, false, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16 },
        { "a Lyrics3 block after the last frame", 0, 0, 0, 0, false, "LYRICSBEGININD0000210000017LYRICS200", 36 },
        { "cut in the last stretch, then zeros", 0, 0, size - size / 30, 0, false, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (bytes);

        if (c.changeAt > 0)
            static_cast<uint8_t*> (changed.getData())[c.changeAt] ^= c.mask;

        if (c.cutAt > 0)
            changed.setSize (c.cutAt);

        if (c.insertAt > 0)
            changed.insert ("\xff\xfb\x00\x00 junk", 9, c.insertAt);

        if (c.appended != nullptr)
            changed.append (c.appended, c.appendedSize);

        if (c.longerHeader)
        {
            auto* data = static_cast<uint8_t*> (changed.getData());
            const auto* found = std::search (data, data + 4096, "Xing", "Xing" + 4);
            ASSERT_NE (found, data + 4096);
            ASSERT_TRUE ((found[7] & 1) != 0) << "the header counts frames";
            std::copy_n ("\x10\x00\x00\x00", 4, data + (found - data) + 8);
        }

        const auto input = folder.getChildFile ("changed.mp3");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));

        const auto compared = expectPiecesAsWhole (input);

        if (c.changeAt == 0 && c.cutAt == 0 && c.insertAt == 0 && ! c.longerHeader)
        {
            EXPECT_FALSE (compared.wholeFailed);
            EXPECT_EQ (compared.takeOvers, 0);
        }

        if (c.cutAt > 0 || c.longerHeader)
            EXPECT_TRUE (compared.wholeFailed) << "a file that holds less than it declares is damaged";
    }
}

TEST_F (SegmentedDecodingTest, FramesOnFfmpegsThreadsAreThoseOfOneThread)
{
    const auto wav = folder.getChildFile ("source.wav");
    TestSignals::writeIntegers (*formats.findFormatForFileExtension ("wav"), wav, TestSignals::randomIntegers (2, 10 * rate, 24, 5), rate, 24);

    const std::pair<const char*, const char*> shapes[] = { { "alac.m4a", "-c:a alac" }, { "wavpack.wv", "-c:a wavpack" } };

    for (const auto& [name, options] : shapes)
    {
        SCOPED_TRACE (name);
        const auto input = folder.getChildFile (name);
        EncodedInputs::encode (wav, input, options);

        const auto one = decodeWhole (input, 1);
        const auto several = decodeWhole (input, 3);
        EXPECT_FALSE (one.failed);
        EXPECT_EQ (one.samples.size(), (size_t) (2 * 10 * rate));
        EXPECT_TRUE (several.samples == one.samples);

        // Damage is found on several threads as on one.
        const auto bytes = TestSignals::loadBytes (input);
        const auto cut = folder.getChildFile (juce::String ("cut-") + name);
        ASSERT_TRUE (TestSignals::saveBytes (cut, bytes.getData(), bytes.getSize() * 2 / 3));
        EXPECT_TRUE (decodeWhole (cut, 1).failed);
        EXPECT_TRUE (decodeWhole (cut, 3).failed);
    }
}
#endif

TEST_F (SegmentedDecodingTest, BytesAfterTheDeclaredEndComeOutAsDecodingWholeMakesThem)
{
    // Past the declared length, decoding whole passes over an error only in
    // the stream's last packet, and FFmpeg's parser cuts packets at any
    // frame header it finds. A stretch that hands its last frame on with
    // everything after it must not pass over what whole refuses.
    const auto frameStartsOf = [] (const juce::File& file)
    {
        FfmpegDecoder probe (file, *InputFormatTable::findForFileName ("x.flac"));
        std::vector<size_t> starts;

        if (probe.open() != FfmpegDecoder::Status::ok)
            return starts;

        FlacFrameReader reader (file, probe.getFramesStartByte(), 1 << 20);

        if (reader.start (probe.getFramesStartByte(), LLONG_MAX) != FlacFrameReader::Result::frame)
            return starts;

        auto* packet = av_packet_alloc();

        while (reader.next (*packet) == FlacFrameReader::Result::frame)
            starts.push_back ((size_t) (reader.getNextFrameByte() - packet->size));

        av_packet_free (&packet);
        return starts;
    };

    const auto original = makeFlac ("original.flac", 2, 16, 60000);
    const auto frameStarts = frameStartsOf (original);
    ASSERT_GT (frameStarts.size(), 8u);

    // Silence: frames so short that the whole stream is one stretch.
    const auto silent = folder.getChildFile ("silent.flac");
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (TestSignals::write (flac, silent, TestSignals::constant (2, 60000, 0.0f), rate, 16));
    const auto silentStarts = frameStartsOf (silent);
    ASSERT_GT (silentStarts.size(), 8u);
    const auto silentBytes = TestSignals::loadBytes (silent);

    const auto bytes = TestSignals::loadBytes (original);
    const auto size = bytes.getSize();
    const auto lastFrame = frameStarts.back(), beforeLast = frameStarts[frameStarts.size() - 2];
    const auto blockSize = (juce::int64) ((static_cast<const uint8_t*> (bytes.getData())[10] << 8) | static_cast<const uint8_t*> (bytes.getData())[11]);

    juce::MemoryBlock junk (37), tag (128), tagWithHeader (128);
    junk.fillWith (0x42);
    tag.fillWith (' ');
    tag.copyFrom ("TAGtitle", 0, 8);
    tagWithHeader = tag;
    // Frame 0 of 4096 frames, 44.1 kHz, stereo, 16 bits, with its CRC-8,
    // and the start of a constant subframe.
    const uint8_t header[] = { 0xff, 0xf8, 0xc9, 0x18, 0x00, 0xc2, 0x00 };
    tagWithHeader.copyFrom (header, 64, sizeof (header));
    juce::MemoryBlock junkAndHeader (junk);
    junkAndHeader.append (header, sizeof (header));
    junkAndHeader.append (tag.getData(), 16);

    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> edit;
        const juce::MemoryBlock* source = nullptr; // the random signal unless given
    };

    const auto append = [] (const juce::MemoryBlock& more)
    { return [&more] (juce::MemoryBlock& b)
      { b.append (more.getData(), more.getSize()); }; };

    const auto flip = [] (size_t at)
    { return [at] (juce::MemoryBlock& b)
      { static_cast<uint8_t*> (b.getData())[at] ^= 0x5a; }; };

    // STREAMINFO's 36-bit count of samples, less two blocks: the last two
    // frames lie past the declared end.
    const auto declareTwoBlocksLess = [blockSize] (juce::MemoryBlock& b)
    {
        auto* data = static_cast<uint8_t*> (b.getData());
        const auto total = (((juce::int64) (data[21] & 0x0f) << 32) | (juce::int64) juce::ByteOrder::bigEndianInt (data + 22)) - 2 * blockSize;
        data[21] = (uint8_t) ((data[21] & 0xf0) | ((total >> 32) & 0x0f));

        for (int i = 0; i < 4; ++i)
            data[22 + i] = (uint8_t) (total >> (24 - 8 * i));
    };

    const Case cases[] = {
        // Junk after the last frame, then a frame header: two packets
        // whole, one in a stretch.
        { "junk and a frame header after the last", append (junkAndHeader) },
        // The same, past a stretch's end: the next stretch begins there.
        { "junk and a repeated frame after the last", [&] (juce::MemoryBlock& b)
          {
              b.append (junk.getData(), junk.getSize());
              b.append (static_cast<const char*> (bytes.getData()) + lastFrame, size - lastFrame);
          } },
        { "a tag holding a frame header", append (tagWithHeader) },
        { "a tag after a damaged last frame", [&] (juce::MemoryBlock& b)
          {
              flip ((lastFrame + size) / 2) (b);
              append (tag) (b);
          } },
        { "a damaged frame past the declared end, before the last", [&] (juce::MemoryBlock& b)
          {
              declareTwoBlocksLess (b);
              flip ((beforeLast + lastFrame) / 2) (b);
          } },
        { "a damaged last frame past the declared end", [&] (juce::MemoryBlock& b)
          {
              declareTwoBlocksLess (b);
              flip ((lastFrame + size) / 2) (b);
          } },
        // The reader cannot vouch for a frame past the declared end, and
        // whole finds a frame after it: no stretch begins there to notice.
        { "a damaged frame past the declared end, one stretch", [&] (juce::MemoryBlock& b)
          {
              declareTwoBlocksLess (b);
              flip (silentStarts[silentStarts.size() - 2] + 8) (b);
          },
          &silentBytes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (c.source != nullptr ? *c.source : bytes);
        c.edit (changed);

        const auto input = folder.getChildFile ("changed.flac");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));
        expectPiecesAsWhole (input);

        // And through the conversion, in pieces of a few frames each.
        wholeOnly();
        const auto whole = convert (input, "whole.wav", 22050.0f, 16, 1);
        setDecodingInPieces (1, 1000);
        const auto pieces = convert (input, "pieces.wav", 22050.0f, 16, 1);
        wholeOnly();

        EXPECT_EQ (pieces.outcome, whole.outcome);

        if (whole.wasWritten() && pieces.wasWritten())
            EXPECT_TRUE (TestSignals::loadBytes (folder.getChildFile ("whole.wav")) == TestSignals::loadBytes (folder.getChildFile ("pieces.wav")));

        folder.getChildFile ("whole.wav").deleteFile();
        folder.getChildFile ("pieces.wav").deleteFile();
    }
}
