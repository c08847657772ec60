#pragma once

#include <juce_core/juce_core.h>

/** The rule for where an Ogg file ends: on a whole page that closes its
    logical stream (the end-of-stream flag). A file cut anywhere else, even
    on a page boundary, lacks that page; FFmpeg's demuxer takes such a file
    to have ended where its data stops and reports no error. */
class OggStreamEnd
{
public:
    static bool isComplete (juce::InputStream& stream);
};
