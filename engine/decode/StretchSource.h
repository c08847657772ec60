#pragma once

#include "FfmpegDecoder.h"

#include <functional>
#include <memory>

/** Where the stretches of a stream decoded in pieces come from (see
    SegmentedDecoder): it cuts the stream and starts a decoder on one
    stretch, so that each stretch gives the very samples decoding the
    stream whole gives there. One kind per way a stream decodes in pieces
    (FfmpegDecoder::getPieces), made by forStream().

    Threads: start() from the decoding threads, each with its own decoder. */
class StretchSource
{
public:
    virtual ~StretchSource() = default;

    /** For a stream that decodes in pieces, as `first` (opened) found it:
        stretches that hold about `chunkFrames` frames each, give or take
        the kind's own needs. `openAnother` opens another decoder on the
        file, for a kind that demuxes on a decoder of its own. */
    static std::unique_ptr<StretchSource> forStream (const FfmpegDecoder& first, int chunkFrames, const std::function<std::unique_ptr<FfmpegDecoder>()>& openAnother);

    /** How many stretches there may be: a stretch after the end of the
        stream holds nothing. */
    virtual juce::int64 getNumStretches() const = 0;

    /** Makes `decoder` decode stretch `index` (see FfmpegDecoder's ranges);
        `endsStream` is set when no later stretch holds anything. False
        where the stretch cannot be decoded this way. */
    virtual bool start (FfmpegDecoder& decoder, juce::int64 index, bool& endsStream) = 0;
};
