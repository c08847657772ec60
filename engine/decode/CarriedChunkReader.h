#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

/** Reads the chunks of a WAV input that its output keeps: a broadcast
    file's `bext` and `iXML`, an editor's markers and regions (`cue ` and a
    LIST of type `adtl`) and a sampler's `smpl`. Walks a RIFF, RF64, BW64
    or Sony Wave64 file by its chunk headers; finds nothing in anything
    else. The first chunk of each kind is kept, each up to maxChunkBytes:
    one larger is skipped unread (and counted), so a crafted size costs no
    memory.

    Pure: callable from any thread. */
class CarriedChunkReader
{
public:
    static constexpr juce::int64 maxChunkBytes = 1 << 20;

    struct Found
    {
        /** Each chunk's id ("bext", "iXML", "cue ", "LIST", "smpl") and its
            body, in file order; a LIST's body begins with "adtl". */
        std::vector<std::pair<std::string, juce::MemoryBlock>> chunks;

        /** The rate of the format chunk: the positions in those chunks
            count frames at it, whatever the data's coding. 0 where none. */
        juce::int64 sampleRate = 0;

        /** The frames of the data chunk where it holds integer or float
            PCM, as far as the file goes; -1 for other codings. */
        juce::int64 pcmFrames = -1;

        /** Chunks of these kinds skipped for their size. */
        int tooLarge = 0;
    };

    static Found read (juce::InputStream& stream);
};
