#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** The text frames of an ID3v2.3 or v2.4 tag that InputTags keeps, read
    from a stream frame by frame (a picture is passed over, not read):
    TIT2, TPE1, TALB, TPE2, TRCK, TPOS, TYER or TDRC, TCON, COMM, TCOM,
    TBPM and TKEY, under FFmpeg's names ("title", "album_artist"...) and
    InputTags' ("bpm", "key"), as UTF-8 whatever the frame's encoding (not
    checked: InputTags makes it valid). Each value is the frame's first,
    read no further than `maxValueBytes` of it; of a picture (APIC), where
    its bytes lie. A tag unsynchronised as a
    whole, and compressed or encrypted frames, are passed over.

    Pure functions: callable from any thread. */
class Id3Frames
{
public:
    /** Called with each value found; returns false to stop. */
    using Keep = std::function<bool (const char* name, std::string value)>;

    /** Called with where each APIC frame's picture lies, and whether it
        is the front cover. */
    using KeepPicture = std::function<void (juce::int64 at, juce::int64 size, bool front)>;

    /** The tag at `from` (its "ID3" header), read no further than `end`. */
    static void read (juce::InputStream& stream, juce::int64 from, juce::int64 end, std::size_t maxValueBytes, const Keep& keep, const KeepPicture& keepPicture = {});

    /** A frame's text in its encoding (0 ISO-8859-1, 1 UTF-16 after a
        byte-order mark, 2 UTF-16 big-endian, 3 UTF-8) as UTF-8, up to its
        first terminator; `length` receives the bytes that took, with the
        terminator. */
    static std::string decodeText (const uint8_t* bytes, std::size_t size, int encoding, std::size_t& length);
};
