#pragma once

#include <juce_core/juce_core.h>

/** Writes a PCM WAV file of a length known in advance: the header goes
    first and is final, so the stream never has to seek back. Sizes beyond
    the 4 GiB a RIFF header can express get an RF64 header. */
class PcmWavWriter
{
public:
    PcmWavWriter (juce::OutputStream& output, int sampleRate, int numChannels, int bitsPerSample, juce::int64 numFrames);

    /** The size the finished file will have. */
    juce::int64 getTotalFileSize() const noexcept;

    bool writeHeader();

    /** Writes numFrames frames; channels[c] holds integers of the writer's
        bit depth. One pointer may be given twice to duplicate a channel. */
    bool write (const int32_t* const* channels, int numFrames);

    /** Call after the last frame: adds the pad byte an odd-sized chunk needs. */
    bool writePadding();

private:
    juce::OutputStream& output;
    int sampleRate, numChannels, bitsPerSample, bytesPerFrame;
    juce::int64 numFrames;
    juce::HeapBlock<uint8_t> packed;
    int packedCapacity = 0;
};
