#pragma once

#include <juce_core/juce_core.h>

/** The DSD containers' rule for a file's length, which FFmpeg does not
    declare for either and whose demuxers stop at the end of the file without
    a word. A DSF file's fmt chunk counts each channel's samples, which its
    data chunk holds in blocks per channel, the last padded; a DSDIFF file's
    DSD chunk holds the channels' bytes interleaved, its size the length. */
class DsdDataChunk
{
public:
    /** False for a DSF or DSDIFF file cut short of where its sound data
        chunk says it ends, for a DSF whose data chunk holds fewer samples
        than its fmt chunk counts or more blocks than they fill, and for
        either without sound data; true for any other file, which is not
        this rule's to judge (the IFF demuxer reads 8SVX too). */
    static bool isWhole (juce::InputStream& stream);
};
