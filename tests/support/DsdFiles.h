#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** DSD files (DSF and DSDIFF) written byte by byte, since nothing on the
    build machines writes either: a sine made 1-bit by a second-order
    sigma-delta modulator, in each container as its format lays it out. */
class DsdFiles
{
public:
    /** Each channel's bits, one per DSD sample (true for +1). */
    using Channels = std::vector<std::vector<bool>>;

    /** `numSamples` bits a channel of a sine of `frequency` at `amplitude`
        (1 is the whole 1-bit range; DSD's 0 dB is half of it), alike in
        every channel. */
    static Channels modulateSine (int numChannels, juce::int64 numSamples, double rate, double frequency, double amplitude);

    /** DSF: "DSD " chunk, "fmt " chunk, "data" chunk of blocks of 4096
        bytes per channel in turn, the first bit in each byte's lowest; the
        last block padded. `countedSamples` is what the fmt chunk says each
        channel holds (the true count unless a test lies). */
    static juce::MemoryBlock dsf (const Channels& channels, int rate, juce::int64 countedSamples);
    static juce::MemoryBlock dsf (const Channels& channels, int rate);

    /** DSDIFF: FRM8 of type "DSD " holding FVER, PROP "SND " (FS, CHNL,
        CMPR "DSD ") and the DSD chunk of the channels' bytes interleaved,
        the first bit in each byte's highest, then `chunksAfter`. */
    static juce::MemoryBlock dsdiff (const Channels& channels, int rate, const juce::MemoryBlock& chunksAfter = {});

    /** A DSDIFF chunk: id, 64-bit big-endian size, body padded to even. */
    static void writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body);
};
