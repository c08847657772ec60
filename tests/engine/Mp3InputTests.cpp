// MP3 input reaches JUCE's decoder only as a clean chain of frames without
// intensity stereo: the decoder resynchronises on junk anywhere in a file,
// and its intensity-stereo code writes past its buffers on crafted data
// (found by fuzz/ConvertFuzzer.cpp; the last case is its input).
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

namespace
{
/** MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz (417 bytes each), whose
    side information and data are all zero: they decode as silence. */
juce::MemoryBlock frames (int count, uint8_t modeByte = 0x00)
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

// Appends the parts in the order given, with nothing between or after them, so the places where
// they meet are exactly where the caller put them. An empty list gives an empty block.
juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock bytes;
    for (const auto& part : parts)
        bytes.append (part.getData(), part.getSize());
    return bytes;
}

// The given bytes followed by `zerosAfter` zero bytes. The result is the sum of both in length:
// three values and 125 zeros make 128 bytes.
juce::MemoryBlock bytesOf (std::initializer_list<uint8_t> values, size_t zerosAfter = 0)
{
    juce::MemoryBlock bytes;
    for (auto v : values)
        bytes.append (&v, 1);
    // Growing the block keeps the bytes already in it. The `true` clears the new space, which
    // would otherwise hold indeterminate bytes and make the inputs differ between runs.
    bytes.setSize (bytes.getSize() + zerosAfter, true);
    return bytes;
}
} // namespace

TEST (Mp3Input, OnlyCleanFrameChainsReachTheDecoder)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    TemporaryFolder folder;

    juce::MemoryBlock noise;
    juce::Random random (7);
    for (int i = 0; i < 2000; ++i)
    {
        const auto b = (uint8_t) random.nextInt (256);
        noise.append (&b, 1);
    }

    // The fuzzer's input: no valid header of any format, but an MPEG-2
    // Layer III sync word that JUCE's reader locks on to.
    juce::MemoryOutputStream found;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (found, "Rk9STQAABN7/80FZRrBGTwAABN7/80FJRgFGT1IAAAAAWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAATQAABN5BRkNPTUlSTch2b3JiaXNPTUlGRk0A"));

    const auto id3 = bytesOf ({ 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20 }, 20);
    const auto id3v1 = bytesOf ({ 'T', 'A', 'G' }, 125);
    const auto junk = bytesOf ({ 1, 2, 3 }, 97);
    auto cut = frames (40);
    cut.setSize (cut.getSize() - 100);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        ConversionOutcome expected;
    };

    const Case cases[] = {
        { "clean.mp3", frames (40), ConversionOutcome::written },
        { "tagged.mp3", join ({ id3, frames (40), id3v1 }), ConversionOutcome::written },
        { "intensity.mp3", join ({ frames (20), frames (1, 0x50), frames (19) }), ConversionOutcome::cannotRead },
        { "junk.mp3", join ({ frames (20), junk, frames (20) }), ConversionOutcome::damagedInput },
        { "cut.mp3", cut, ConversionOutcome::damagedInput },
        { "noise.mp3", noise, ConversionOutcome::cannotRead },
        { "found.aiff", found.getMemoryBlock(), ConversionOutcome::cannotRead },
    };

    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (input.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto output = folder.getChildFile (juce::String (c.name) + ".wav");

        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 22050.0f, 16, 1);

        EXPECT_EQ (result.outcome, c.expected) << c.name;
        EXPECT_EQ (output.existsAsFile(), c.expected == ConversionOutcome::written) << c.name;
    }

    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}
