#pragma once

#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

/** Input files made byte by byte, and the check that each is converted or
    refused as it should be. */
namespace CraftedInputs
{
/** MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz (417 bytes each), whose
    side information and data are all zero: they decode as silence. */
inline juce::MemoryBlock mp3Frames (int count, uint8_t modeByte = 0x00)
{
    juce::MemoryBlock bytes;

    for (int i = 0; i < count; ++i)
    {
        uint8_t frame[417] {};
        frame[0] = 0xff;
        frame[1] = 0xfb;
        frame[2] = 0x90;
        frame[3] = modeByte;
        bytes.append (frame, sizeof (frame));
    }

    return bytes;
}

inline juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, text);
    return bytes.getMemoryBlock();
}

struct Case
{
    const char* name;
    juce::MemoryBlock bytes;
    ConversionOutcome expected;
};

/** Converts each case to 22050 Hz, 16 bits and `numChannels`, and checks
    its outcome, that an output exists exactly when one was written (of
    `expectedFrames` frames, when given), and that no temporary file is left. */
inline void expectOutcomes (const std::vector<Case>& cases, int numChannels = 1, juce::int64 expectedFrames = -1)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (input.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto output = folder.getChildFile (juce::String (c.name) + "_out.wav");

        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 22050.0f, 16, numChannels);

        EXPECT_EQ (result.outcome, c.expected) << c.name;
        EXPECT_EQ (output.existsAsFile(), c.expected == ConversionOutcome::written) << c.name;

        if (expectedFrames >= 0 && output.existsAsFile())
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
            ASSERT_NE (reader, nullptr) << c.name;
            EXPECT_EQ (reader->lengthInSamples, expectedFrames) << c.name;
        }
    }

    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}
} // namespace CraftedInputs
