#pragma once

#include <juce_core/juce_core.h>

/** Writes a PCM WAV file whose length is known only at its end: the
    header goes first with the sizes left open and is completed by finish(),
    which seeks back to it. Data beyond the 4 GiB a RIFF header can express
    gets an RF64 header, in the room a JUNK chunk kept for it when the
    expected length came near that limit or was unknown (negative).

    Tags go into a LIST/INFO chunk in UTF-8: title, artist, album, date,
    genre, track and comment, under those names; those and a few more, and
    the cover, into an `id3 ` chunk after it (Id3Chunk). Other chunks given
    whole (`chunks`, each with its header and padded to an even size)
    follow, before the data. */
class PcmWavWriter
{
public:
    PcmWavWriter (juce::OutputStream& output,
                  int sampleRate,
                  int numChannels,
                  int bitsPerSample,
                  juce::int64 expectedFrames,
                  const juce::StringPairArray& tags = {},
                  const juce::MemoryBlock& chunks = {},
                  const juce::MemoryBlock& cover = {});

    bool writeHeader();

    /** Writes numFrames frames; channels[c] holds integers of the writer's
        bit depth. One pointer may be given twice to duplicate a channel. */
    bool write (const int32_t* const* channels, int numFrames);

    /** Call after the last frame: pads the data chunk and completes the
        header. False if the stream failed, or the data outgrew a RIFF
        header with no room kept for an RF64 one. */
    bool finish();

    /** The frames written so far. */
    juce::int64 getNumFrames() const noexcept { return numFrames; }

    /** The size of the file once finish() has run. */
    juce::int64 getTotalFileSize() const noexcept;

    /** The size the file would have with this many frames, tags and padding
        included (the largest int64 where that passes it). */
    juce::int64 getFileSizeFor (juce::int64 frames) const noexcept;

private:
    juce::MemoryBlock makeHeader (juce::int64 frames) const;

    juce::OutputStream& output;
    int sampleRate, numChannels, bitsPerSample, bytesPerFrame;
    bool keepRoomForRf64;
    juce::MemoryBlock info, chunks; // info with the id3 chunk
    juce::int64 numFrames = 0;
    juce::HeapBlock<uint8_t> packed;
    int packedCapacity = 0;
};
