// A WAV still being recorded: its RIFF and data sizes left open (0, or all
// ones, as a recorder or a pipe leaves them) and the file growing. It is
// converted with the audio it held when it was opened, whole, never as
// damaged; what is recorded after that waits for the next conversion.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "FfmpegDecoder.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
constexpr int rate = 44100, channels = 2;

/** A 16-bit header with these sizes. */
juce::MemoryBlock header (uint32_t riffSize, uint32_t dataSize)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) riffSize);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    return out.getMemoryBlock();
}

/** Frames [from, from + count) of a ramp that tells each frame by its
    value, as 16-bit stereo. */
juce::MemoryBlock frames (int from, int count)
{
    juce::MemoryOutputStream out;

    for (int i = from; i < from + count; ++i)
    {
        out.writeShort ((short) (i % 30000));
        out.writeShort ((short) -(i % 30000));
    }

    return out.getMemoryBlock();
}

void append (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
}

struct Sizes
{
    const char* name;
    uint32_t riff, data;
};

const Sizes openSizes[] = {
    { "zeros.wav", 0, 0 },
    { "ones.wav", 0xffffffffu, 0xffffffffu },
    { "zero-data.wav", 0xffffffffu, 0 },
    { "ones-data.wav", 0, 0xffffffffu },
};

constexpr int framesAtOpen = 3 * rate + 17;
} // namespace

//==============================================================================
TEST (RecordingWav, SizesLeftOpenGiveTheDataTheFileHolds)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    TemporaryFolder folder;

    // Whole frames, or the last still being written.
    for (const auto& sizes : openSizes)
        for (const int partialBytes : { 0, 1, 3 })
        {
            SCOPED_TRACE (sizes.name + juce::String (" with ") + juce::String (partialBytes) + " bytes of a frame");
            const auto input = folder.getChildFile (sizes.name);
            auto bytes = header (sizes.riff, sizes.data);
            const auto audio = frames (0, framesAtOpen + 1);
            bytes.append (audio.getData(), audio.getSize() - 4 + (size_t) partialBytes);
            ASSERT_TRUE (TestSignals::saveBytes (input, bytes.getData(), bytes.getSize()));

            const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
            output.deleteFile();
            const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, 16, channels);
            ASSERT_EQ (result.outcome, ConversionOutcome::written);

            const auto contents = TestSignals::read (output);
            ASSERT_EQ (contents.length, framesAtOpen);

            // Every frame in its place, to the last.
            for (const auto i : { 0, 1, framesAtOpen / 2, framesAtOpen - 1 })
            {
                EXPECT_EQ (contents.samples[0][(size_t) i], i % 30000) << "at " << i;
                EXPECT_EQ (contents.samples[1][(size_t) i], -(i % 30000)) << "at " << i;
            }
        }
}

TEST (RecordingWav, WhatIsRecordedAfterTheOpenWaitsForTheNextConversion)
{
    TemporaryFolder folder;

    for (const auto& sizes : openSizes)
    {
        SCOPED_TRACE (sizes.name);
        const auto input = folder.getChildFile (sizes.name);
        const auto start = header (sizes.riff, sizes.data);
        ASSERT_TRUE (TestSignals::saveBytes (input, start.getData(), start.getSize()));
        append (input, frames (0, framesAtOpen));

        // Opened with a frame half written.
        const auto next = frames (framesAtOpen, rate);
        append (input, juce::MemoryBlock (next.getData(), 3));

        FfmpegDecoder decoder (input, *InputFormatTable::findForFileName (input.getFileName()));
        ASSERT_EQ (decoder.open(), FfmpegDecoder::Status::ok);

        // The recorder goes on while the file is read: once now, and again
        // once half of it is read.
        append (input, juce::MemoryBlock (static_cast<const char*> (next.getData()) + 3, next.getSize() - 3));

        juce::AudioBuffer<float> block (channels, 4096);
        juce::int64 total = 0;
        bool appendedAgain = false;

        for (;;)
        {
            const auto n = decoder.read (block.getArrayOfWritePointers(), block.getNumSamples());
            ASSERT_GE (n, 0) << (int) decoder.getFailure();

            if (n == 0)
                break;

            // Each frame is the one of its place: nothing skipped or doubled.
            EXPECT_EQ (juce::roundToInt (block.getSample (0, 0) * 32768.0f), total % 30000);
            total += n;

            if (! appendedAgain && total > framesAtOpen / 2)
            {
                append (input, frames (framesAtOpen + rate, rate));
                appendedAgain = true;
            }
        }

        EXPECT_EQ (total, framesAtOpen);
        EXPECT_EQ (decoder.getFailure(), FfmpegDecoder::Status::ok);
    }
}
