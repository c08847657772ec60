#pragma once

#include "StretchSource.h"

/** FLAC stretches: runs of bytes of the file, each decoding the frames that
    begin in it (FlacFrameReader finds and vouches for them). FLAC frames
    decode on their own, so a stretch needs nothing before it. */
class ByteStretches : public StretchSource
{
public:
    ByteStretches (const FfmpegDecoder& first, int chunkFrames);

    juce::int64 getNumStretches() const override { return numStretches; }
    bool start (FfmpegDecoder& decoder, juce::int64 index, bool& endsStream) override;

private:
    juce::int64 framesStart = 0, stretchBytes = 1, numStretches = 1;
};
