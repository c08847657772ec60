// Inputs the fuzzer found (fuzz/ConvertFuzzer.cpp) that made JUCE's readers
// misbehave, kept as they were found. Each must be refused with a reason,
// leaving nothing behind.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, text);
    return bytes.getMemoryBlock();
}

/** MPEG-1 Layer III frames of silence, 128 kbit/s at 44.1 kHz. */
juce::MemoryBlock mp3Frames (int count)
{
    juce::MemoryBlock bytes;
    for (int i = 0; i < count; ++i)
    {
        uint8_t frame[417] {};
        frame[0] = 0xff;
        frame[1] = 0xfb;
        frame[2] = 0x90;
        bytes.append (frame, sizeof (frame));
    }
    return bytes;
}
} // namespace

TEST (FuzzFindings, AreRefusedWithAReason)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    TemporaryFolder folder;

    // A WAV file whose chunk after the sound claims 2 GB: JUCE's reader
    // would allocate all of it.
    const auto hugeChunk = fromBase64 ("UklGRigBAABXQVZFSlVOSzQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAZm10IBAAAAABAAIAQB8AAIA+AAACAAgAZGF0YZYAAACAtYC1gLWAtoC2gLaBtoG2graCt4O3g7eEuIW4hriHuYi5ibqKuou7jE40anVjZTE1RmxhY0F1ZGlvRm9ybWF0u428j7yQvZK9k72Vvpa+mL6av5u/nb+fv6G/or8ApL+mv6i/qr+svq2+r72xvLO8tLu2ube4ube6tbuzvLG9r76tv6u/qL+lv6K/n7+cv5i+lb2RvI1JTlNUuoq4hbaBAAAAAAAAAAAAAKH/////////HmSdYJlclFiQNAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAZm10IBAAVItRhk2BSnxId0VyQ2xCZ0FiQF5AWUBVQFFBTUNKRUdIREtCT0FTQFdAXEBiQWg=");

    // An MPEG Layer I frame holding a Layer III frame with intensity stereo
    // in its data: JUCE's MP3 decoder found and decoded the inner one, out
    // of its buffers, whatever the file was named.
    const auto hiddenFrame = fromBase64 ("//9JVv/zU1NORAcA/EcAAAD8AGxPZ2dTZkxhbGxsbENsT2xORUdHR0dHAAAAAAA12gAINd8AIDXsAEk2AgCDNiEAzDZIASY2dwGRNiYv+iL3P/8kU1T/////LP91ZQAAAABm/v9HR0MAAIAAAAAAAAAAAAAAAEdHRwAAAAAAAAAAAAAAAAAAAAABAAAAJQAAAAAAAP/7AK8CDDbGxsbGxsbGxsbGxomJxomJiYmJiYmJRwAgwMGoR0dHR0VHR0dJ");
    const auto hiddenFrameToo = fromBase64 ("//wzmi8AcmVuY2UgbGliRkxBQyAxLjQuMjIyMiAxMjEwMgAAAAD/+Hnn/wFmbDMyAAAIAAGEAAGECMRC8AAAWGluZ2ZSS0FNK5nZQWRzMjj/+yhTZ09nmh+ZZXJlAQAAAWxpYkZMQUMgLi40MTIgMjAyMjEwMjIIAAAA//h5GAABK8JKAABmbwAgSQAggwDMtCE87zzvlnjm7chSggrEQvAQAAEsN0GJLSnwdf//AGAAAEH/LlJN");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        ConversionOutcome expected;
    };

    const Case cases[] = {
        { "huge-chunk.wav", hugeChunk, ConversionOutcome::damagedInput },
        { "hidden-frame.aiff", hiddenFrame, ConversionOutcome::cannotRead },
        { "hidden-frame.mp3", hiddenFrame, ConversionOutcome::cannotRead },
        { "hidden-frame.flac", hiddenFrameToo, ConversionOutcome::cannotRead },
    // Only files named as MP3 are offered to JUCE's MP3 decoder at all;
    // where the system reads MP3 instead, it is just the wrong content.
#if JUCE_USE_MP3AUDIOFORMAT
        { "frames.wav", mp3Frames (20), ConversionOutcome::cannotRead },
#else
        { "frames.wav", mp3Frames (20), ConversionOutcome::contentMismatch },
#endif
        { "frames.mp3", mp3Frames (20), ConversionOutcome::written },
    };

    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.name);
        ASSERT_TRUE (input.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto output = folder.getChildFile (juce::String (c.name) + "_out.wav");

        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 22050.0f, 16, 1);

        EXPECT_EQ (result.outcome, c.expected) << c.name;
        EXPECT_EQ (output.existsAsFile(), c.expected == ConversionOutcome::written) << c.name;
    }

    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}
