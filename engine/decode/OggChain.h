#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The links of an Ogg file: logical streams one after another, as players
    and tools write them by simply joining files. FFmpeg decodes every link,
    but reports the length of the last one alone.

    Pure function: callable from any thread. */
class OggChain
{
public:
    struct Links
    {
        int count = 0; // runs of pages with the beginning-of-stream flag
        juce::int64 lastGranules = 0; // the sum of the last granule position of each link's first stream
        std::vector<juce::int64> starts; // where in the file each link's first page begins
        bool whole = true; // pages to the end of the file, each link's first stream closed before the next begins
    };

    /** Walks the file's pages from the start (past an ID3v2 tag). A chain is whole only if
        its pages run to the end of the file (an ID3v1 tag aside) and each
        link closes before the next begins: a link cut short and joined to
        another would otherwise pass for part of a longer stream. */
    static Links scan (juce::InputStream& stream);
};
