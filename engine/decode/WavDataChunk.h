#pragma once

#include <juce_core/juce_core.h>

/** The WAV rule for a file's length: its data chunk's size, in the chunk
    header (RIFF) or in the ds64 chunk (RF64, BW64). FFmpeg's demuxer stops
    at the end of the file without a word when the chunk claims more, so a
    WAV cut on a packet boundary would pass for complete. */
class WavDataChunk
{
public:
    /** The offset at which the data chunk says it ends; -1 when the file
        does not say (a streaming placeholder, 0 or all ones, in the chunk
        or in ds64, or no data chunk found). */
    static juce::int64 findDeclaredEnd (juce::InputStream& stream);

    /** The bytes of the data chunk that the file holds, of a WAV (RIFF,
        RF64, BW64) or Wave64 file; -1 where the size is left open or no
        data chunk is found. What a codec of fixed-size blocks can have
        decoded is counted from it. */
    static juce::int64 findDataBytes (juce::InputStream& stream);
};
