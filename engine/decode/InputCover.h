#pragma once

#include <juce_core/juce_core.h>

struct AVFormatContext;

/** The front cover of an input, as the bytes of the picture the file holds
    (an ID3 APIC frame's, a FLAC PICTURE's, an MP4 `covr`'s, any attached
    picture stream's): the one marked as the front cover, else the first.
    Only a JPEG or PNG picture, and none past maxBytes.

    Pure functions: callable from any thread. */
class InputCover
{
public:
    /** A cover, not a poster: enough for any picture a player shows. */
    static constexpr std::size_t maxBytes = 16 << 20;

    struct Found
    {
        juce::MemoryBlock bytes;

        /** A cover was there but past maxBytes, and left out. */
        bool tooLarge = false;
    };

    static Found read (const AVFormatContext& container);

    /** A picture hidden from FFmpeg (MetadataChunks), `size` bytes at `at`
        of `stream`: read only if no larger than maxBytes. */
    static Found readAt (juce::InputStream& stream, juce::int64 at, juce::int64 size);
};
