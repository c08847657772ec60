/*
 * Picks the kind of stretch source that fits how the opened decoder's stream splits, and returns
 * null for a stream that does not decode in pieces, so callers must check.
 */
#include "StretchSource.h"

#include "ByteStretches.h"
#include "PacketStretches.h"

std::unique_ptr<StretchSource> StretchSource::forStream (const FfmpegDecoder& first, int chunkFrames, const std::function<std::unique_ptr<FfmpegDecoder>()>& openAnother)
{
    switch (first.getPieces())
    {
        case FfmpegDecoder::Pieces::flacFrames:
            return std::make_unique<ByteStretches> (first, chunkFrames);
        case FfmpegDecoder::Pieces::packets:
            return PacketStretches::forStream (first, chunkFrames, openAnother);
        case FfmpegDecoder::Pieces::none:
            break;
    }

    return nullptr;
}
