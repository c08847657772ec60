#include "ByteStretches.h"

#include <algorithm>
#include <climits>

namespace
{
// Stretches short enough for tests to cut a file into many.
constexpr juce::int64 minStretchBytes = 4096;
} // namespace

ByteStretches::ByteStretches (const FfmpegDecoder& first, int chunkFrames)
{
    // Half a chunk of frames on average, so that a stretch that compresses
    // less than the rest still fits one; and at least two of the longest
    // frames, which bounds what finding the first frame of a stretch may
    // cost against the stretch itself.
    framesStart = first.getFramesStartByte();
    const auto total = juce::jmax ((juce::int64) 1, first.getFramesEndByte() - framesStart);
    const auto bytesPerFrame = (double) total / (double) juce::jmax ((juce::int64) 1, first.getDeclaredFrames());
    stretchBytes = std::max ({ minStretchBytes, 2 * first.getLongestFrameBytes(), (juce::int64) (bytesPerFrame * chunkFrames / 2) });
    numStretches = (total + stretchBytes - 1) / stretchBytes;
}

bool ByteStretches::start (FfmpegDecoder& decoder, juce::int64 index, bool& endsStream)
{
    // The last stretch runs to the end of the file.
    endsStream = index == numStretches - 1;
    const auto from = framesStart + index * stretchBytes;
    return decoder.startFrameRange (from, endsStream ? LLONG_MAX : from + stretchBytes);
}
