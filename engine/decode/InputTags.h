#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVStream;

/** The tags of an input that the output keeps: title, artist, album,
    album_artist, date, genre, track, disc, comment, composer, bpm and key,
    under those (lower-case) names, as valid UTF-8 whatever bytes the file
    holds, each cut (at a character) to maxValueBytes, so that the twelve
    never take more than 768 KiB. A track or disc total held apart from its
    number (TRACKTOTAL) is joined to it as "n/N".

    Pure functions: callable from any thread. */
class InputTags
{
public:
    /** A tag is a name or a line, not a document. */
    static constexpr std::size_t maxValueBytes = 64 * 1024;

    /** The stream's own tags (Ogg comments) first, else the container's,
        else those of `more` (name and raw bytes, as FFmpeg names them). */
    static juce::StringPairArray read (const AVFormatContext& container, const AVStream& stream, const std::vector<std::pair<std::string, std::string>>& more = {});

    /** Keeps well-formed UTF-8 and puts U+FFFD in place of every byte that
        does not start one; cut at a character to at most `maxBytes`, and
        no more of the text read than that. */
    static juce::String makeValidUtf8 (const char* text, std::size_t maxBytes = maxValueBytes);
};
