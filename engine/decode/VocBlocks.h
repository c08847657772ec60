#pragma once

#include <juce_core/juce_core.h>

/** The Creative Voice rule for a file's length: its data is a run of
    blocks, each stating its size. FFmpeg's demuxer ends a block cut short
    without a word. */
class VocBlocks
{
public:
    /** The offset at which the first block of samples says it ends; -1 when
        the file is not a VOC file or has no such block. */
    static juce::int64 findDeclaredEnd (juce::InputStream& stream);
};
