#pragma once

// Input files as users have them: made at test time by the ffmpeg command
// from signals generated here, then reshaped where a test needs it (tags,
// junk, cuts).
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace EncodedInputs
{
/** Runs ffmpeg quietly; false (with its messages) on failure. */
inline bool runFfmpeg (const juce::StringArray& arguments, juce::String* messages = nullptr)
{
    juce::StringArray command { "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y" };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command))
        return false;

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);

    if (messages != nullptr)
        *messages = output;

    return process.getExitCode() == 0;
}

/** Encodes `source` into `destination` with the given output options. */
inline void encode (const juce::File& source, const juce::File& destination, const juce::String& options)
{
    juce::StringArray arguments { "-i", source.getFullPathName() };
    arguments.addTokens (options, " ", "\"");
    arguments.removeEmptyStrings();
    arguments.add (destination.getFullPathName());

    juce::String messages;
    ASSERT_TRUE (runFfmpeg (arguments, &messages)) << options << ": " << messages;
}

/** Silence for `onset` frames, then a sine of `level` at `frequency` on
    every channel to the end. */
inline juce::AudioBuffer<float> toneAfterSilence (int numChannels, int numFrames, int onset, double frequency, double rate, float level)
{
    auto buffer = TestSignals::sine (numChannels, numFrames, frequency, rate, level);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), onset);

    return buffer;
}

/** The index of the first sample above a quarter of `level`, or -1. */
inline int findOnset (const float* samples, int numSamples, float level)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (samples[i]) > level * 0.25f)
            return i;

    return -1;
}

inline double toDecibels (double ratio)
{
    return 20.0 * std::log10 (juce::jmax (ratio, 1.0e-12));
}

/** RMS of a range of samples. */
inline double rms (const float* samples, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];

    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

/** An ID3v2.4 tag holding one picture frame of `pictureBytes` bytes. */
inline juce::MemoryBlock makeId3TagWithPicture (int pictureBytes)
{
    const auto syncsafe = [] (juce::MemoryOutputStream& out, int value)
    {
        for (int shift = 21; shift >= 0; shift -= 7)
            out.writeByte ((char) ((value >> shift) & 0x7f));
    };

    juce::MemoryOutputStream frameBody;
    frameBody.writeByte (0); // Latin-1
    frameBody.write ("image/jpeg", 11);
    frameBody.writeByte (3); // front cover
    frameBody.writeByte (0); // empty description
    juce::Random random (7);

    for (int i = 0; i < pictureBytes; ++i)
        frameBody.writeByte ((char) random.nextInt (256));

    juce::MemoryOutputStream tag;
    tag.write ("ID3", 3);
    tag.writeByte (4);
    tag.writeByte (0);
    tag.writeByte (0);
    syncsafe (tag, (int) frameBody.getDataSize() + 10);
    tag.write ("APIC", 4);
    syncsafe (tag, (int) frameBody.getDataSize());
    tag.writeShort (0);
    tag << frameBody.getMemoryBlock();
    return tag.getMemoryBlock();
}

/** Replaces a file's bytes with `prefix` + bytes[from, from + count). */
inline void reshape (const juce::File& file, const juce::MemoryBlock& prefix, size_t from, size_t count)
{
    const auto bytes = TestSignals::loadBytes (file);
    from = juce::jmin (from, bytes.getSize());
    count = juce::jmin (count, bytes.getSize() - from);

    juce::MemoryBlock result (prefix);
    result.append (static_cast<const char*> (bytes.getData()) + from, count);
    ASSERT_TRUE (TestSignals::saveBytes (file, result.getData(), result.getSize()));
}
} // namespace EncodedInputs
