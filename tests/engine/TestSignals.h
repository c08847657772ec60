/*
 * Builds audio buffers in memory, writes them through JUCE's format writers and reads files back
 * for comparison. Integer samples travel left-justified in 32 bits between these helpers and JUCE,
 * so writeIntegers shifts them up and read shifts them down again, which lets a test compare exact
 * values at the file's own depth. The amplitude helper measures one frequency in a signal, and the
 * byte helpers bypass the audio formats altogether. The helpers that write delete the old file
 * first and report failure through their return value.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Fixtures made in code: signals, files written with JUCE's own writers,
    and read-back helpers. */
namespace TestSignals
{
// Every channel gets the same samples, starting at phase zero. The phase is computed from the
// frame index in double precision rather than accumulated, so long signals do not drift.
inline juce::AudioBuffer<float> sine (int numChannels, int numFrames, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return buffer;
}

inline juce::AudioBuffer<float> constant (int numChannels, int numFrames, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numFrames);

    return buffer;
}

/** Writes float samples with the format's own writer. */
inline bool write (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample, int quality = 0)
{
    // JUCE's file stream appends to an existing file, so the old one must go first.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned) buffer.getNumChannels(), bitsPerSample, {}, quality));

    if (writer == nullptr)
        return false;

    // A writer that was created owns the stream, so the pointer is let go here to avoid a double
    // delete. On the failure path above, the stream is still ours and is freed on return.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat format;
    return write (format, file, buffer, sampleRate, bitsPerSample);
}

/** Writes integer samples of the given depth unchanged (not left-justified). */
inline bool writeIntegers (juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<int>>& channels, double sampleRate, int bitsPerSample)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned) channels.size(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    std::vector<std::vector<int>> justified (channels);
    std::vector<const int*> pointers;

    for (auto& channel : justified)
    {
        // At 16 bits the shift is 16: 1 becomes 65536 and -1 becomes 0xFFFF0000. Shifting as
        // unsigned keeps negative values well defined.
        for (auto& value : channel)
            value = (int) ((uint32_t) value << (32 - bitsPerSample));

        pointers.push_back (channel.data());
    }

    // The writer takes a null-terminated list of channels.
    pointers.push_back (nullptr);
    return writer->write (pointers.data(), (int) channels[0].size());
}

/** Random integers that use the whole range of the depth. */
inline std::vector<std::vector<int>> randomIntegers (int numChannels, int numFrames, int bitsPerSample, juce::int64 seed)
{
    juce::Random random (seed);
    // For 16 bits the range is 65536, giving -32768 to 32767. The range must fit an int, so depths
    // of 31 bits and more are out. A fixed seed repeats the same samples.
    const auto range = 1 << bitsPerSample;
    std::vector<std::vector<int>> channels ((size_t) numChannels, std::vector<int> ((size_t) numFrames));

    for (auto& channel : channels)
        for (auto& value : channel)
            value = random.nextInt (range) - range / 2;

    return channels;
}

struct Contents
{
    juce::String formatName;
    double sampleRate = 0;
    int numChannels = 0, bitsPerSample = 0;
    juce::int64 length = -1;
    std::vector<std::vector<int>> samples; // right-justified integers
    juce::AudioBuffer<float> floats;
};

/** Reads a whole file back with JUCE's readers; length -1 if unreadable. */
inline Contents read (const juce::File& file)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    Contents contents;
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr)
        return contents;

    contents.formatName = reader->getFormatName();
    contents.sampleRate = reader->sampleRate;
    contents.numChannels = (int) reader->numChannels;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.length = reader->lengthInSamples;

    const auto numFrames = (int) reader->lengthInSamples;
    // The spare element gives each channel a real pointer even when the file has no frames; it is
    // trimmed off after the read.
    contents.samples.assign ((size_t) contents.numChannels, std::vector<int> ((size_t) numFrames + 1));
    std::vector<int*> pointers;

    for (auto& channel : contents.samples)
        pointers.push_back (channel.data());

    reader->read (pointers.data(), contents.numChannels, 0, numFrames, false);

    contents.floats.setSize (contents.numChannels, numFrames);

    for (int ch = 0; ch < contents.numChannels; ++ch)
    {
        auto& channel = contents.samples[(size_t) ch];
        channel.resize ((size_t) numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            // The float is taken before the shift below, while an integer sample still fills 32
            // bits: 16384 at 16 bits arrives as 1073741824, gives 0.5, then shifts back to 16384.
            contents.floats.setSample (ch, i, (float) channel[(size_t) i] / 2147483648.0f);

            if (! reader->usesFloatingPointData)
                channel[(size_t) i] >>= (32 - contents.bitsPerSample);
        }
    }

    return contents;
}

/** Amplitude of the component at `frequency` (Goertzel over the range). */
inline double amplitudeAt (const float* samples, int numSamples, double frequency, double sampleRate)
{
    const auto omega = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    double re = 0, im = 0;

    // A Hann window keeps leakage from a non-integer number of periods out.
    double windowSum = 0;

    // Correlates the windowed signal with a cosine and a sine at the frequency. At least three
    // samples are needed: the window divides by zero for one, and weighs both samples zero for
    // two.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (numSamples - 1));
        re += w * samples[i] * std::cos (omega * i);
        im -= w * samples[i] * std::sin (omega * i);
        windowSum += w;
    }

    // A real sine puts half its amplitude at the positive frequency, hence the 2. Dividing by the
    // window's sum makes the result independent of length.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// A file that does not exist gives an empty block, just as an empty file does.
inline juce::MemoryBlock loadBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// With size zero JUCE deletes the file instead of leaving an empty one.
inline bool saveBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    return file.replaceWithData (data, size);
}
} // namespace TestSignals
