#pragma once

#include "RegularFileStream.h"

#include <juce_core/juce_core.h>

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

private:
    const juce::File file;
    std::unique_ptr<RegularFileStream> stream;
    AVIOContext* io = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FfmpegFileInput)
};
