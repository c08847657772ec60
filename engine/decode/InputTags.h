#pragma once

#include <juce_core/juce_core.h>

struct AVFormatContext;
struct AVStream;

/** The tags of an input that the output keeps: title, artist, album, date,
    genre, track and comment, under those (lower-case) names, as valid
    UTF-8 whatever bytes the file holds.

    Pure functions: callable from any thread. */
class InputTags
{
public:
    /** The stream's own tags (Ogg comments) first, else the container's. */
    static juce::StringPairArray read (const AVFormatContext& container, const AVStream& stream);

    /** Keeps well-formed UTF-8 and puts U+FFFD in place of every byte that
        does not start one. */
    static juce::String makeValidUtf8 (const char* text);
};
