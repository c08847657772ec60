#pragma once

#include "RegularFileStream.h"

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVIOContext;

/** The one file FFmpeg reads for an input: our own handle on it behind a
    custom I/O context, no protocol, and any attempt of a demuxer to open
    another file (a playlist entry, an MP4 data reference) refused.

    Threads: used by the one thread that uses its decoder. */
class FfmpegFileInput
{
public:
    explicit FfmpegFileInput (const juce::File& file);
    ~FfmpegFileInput();

    /** Opens the file, only if it is a regular file (RegularFileStream);
        false if it is not or cannot be read. */
    bool open();

    AVIOContext* getContext() const noexcept { return io; }
    juce::int64 getTotalLength() const;

    /** Makes `container` read through this input, and only this input. */
    void attachTo (AVFormatContext& container) const;

    /** Before anything is read: the RIFF chunk whose id begins at
        `position` reads as "JUNK", which demuxers skip over unread. */
    void hideChunkAt (juce::int64 position) { showBytesAt (position, "JUNK"); }

    /** Before anything is read: the bytes at `position` read as `bytes`
        (a FLAC block header shown as padding, an MP4 atom as free space). */
    void showBytesAt (juce::int64 position, std::string bytes) { shown.emplace_back (position, std::move (bytes)); }

    /** Before anything is read: FFmpeg sees the file from `bytes` on, as
        if they were not there (an ID3v2 tag too large to read). */
    void skipStart (juce::int64 bytes) { skipped = bytes; }
    juce::int64 getSkipped() const noexcept { return skipped; }

    /** FFmpeg sees the file end at `length` however it grows (a WAV still
        being recorded, whose sizes say nothing). */
    void endAt (juce::int64 length) { end = length; }

    /** Before anything is read: FFmpeg sees only bytes [from, to) of the
        file, as if they were all of it (one link of a chained Ogg file). */
    void limitTo (juce::int64 from, juce::int64 to)
    {
        skipped = from;
        limit = to;
    }

private:
    static int read (void* opaque, uint8_t* buffer, int size);
    static int64_t seek (void* opaque, int64_t offset, int whence);

    const juce::File file;
    std::unique_ptr<RegularFileStream> stream;
    AVIOContext* io = nullptr;
    std::vector<std::pair<juce::int64, std::string>> shown; // where in the file
    juce::int64 skipped = 0;
    juce::int64 end = -1; // -1: wherever the file ends
    juce::int64 limit = -1; // -1: to the end of the file

    juce::int64 getEnd() const;

    JUCE_DECLARE_NON_COPYABLE (FfmpegFileInput)
};
