#pragma once

#include <juce_core/juce_core.h>

/** The AIFF and AIFF-C rule for a file's length: its sound data chunk's
    size. FFmpeg's demuxer stops at the end of the file without a word when
    the chunk claims more, and a codec of fixed-size blocks (GSM) does not
    notice a block cut short. */
class AiffSoundChunk
{
public:
    /** The offset at which the SSND chunk says it ends; -1 when the file
        does not say (no SSND chunk found). */
    static juce::int64 findDeclaredEnd (juce::InputStream& stream);

    /** The bytes of sound data (after the chunk's offset and block size
        fields and its offset) that the file holds; -1 without an SSND
        chunk. What a codec of fixed-size blocks can have decoded is counted
        from it. */
    static juce::int64 findSoundBytes (juce::InputStream& stream);
};
