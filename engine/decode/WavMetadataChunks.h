#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

/** The chunks of a WAV file that FFmpeg's demuxer reads whole into memory
    (LIST, bext, ID3, cue, iXML, axml) where they are too large for that: a
    400 MB comment would cost its size two or three times over. Those are
    hidden from FFmpeg (FfmpegFileInput::hideChunkAt), and the tags of a
    hidden LIST/INFO chunk read here instead, each value cut at
    InputTags::maxValueBytes and all of them at maxInfoBytes.

    Pure functions: callable from any thread. */
class WavMetadataChunks
{
public:
    /** Chunks of these kinds up to this size are FFmpeg's to read; so are
        LIST chunks only while they total no more. */
    static constexpr juce::int64 maxChunkBytes = 1 << 20;

    /** The most bytes of tag values kept from hidden LIST/INFO chunks. */
    static constexpr std::size_t maxInfoBytes = 1 << 20;

    struct Found
    {
        /** Where each chunk to hide begins (its id), in file order. */
        std::vector<juce::int64> hidden;

        /** Tags of the hidden LIST/INFO chunks, under FFmpeg's names
            ("title", "comment"...), as the raw bytes the file holds, each
            value cut to at most `maxValueBytes`; the first of each name. */
        std::vector<std::pair<std::string, std::string>> tags;
    };

    /** Walks the chunks of a RIFF, RF64 or BW64 WAVE file; finds nothing in
        anything else. */
    static Found scan (juce::InputStream& stream, std::size_t maxValueBytes);
};
