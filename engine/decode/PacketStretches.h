#pragma once

#include "StretchSource.h"

#include <climits>
#include <map>
#include <mutex>
#include <vector>

/** MP3 stretches: runs of packets from one demuxer shared by the threads
    that decode them (see SegmentedDecoder): the thread that asks for a stretch not
    yet read reads the stream on to it, keeping the stretches in between for
    the others, so the file is demuxed once. Each stretch comes with the few
    packets before it that a decoder must see first for its state to be what
    it would be: an MP3 frame's data may begin up to 511 bytes back, and
    each frame overlaps the one before.

    Threads: take() and start() from any thread. */
class PacketStretches : public StretchSource
{
public:
    /** Stretches of two chunks, long enough that the packets decoded first
        and dropped cost little, on a demuxer from `openAnother`. */
    static std::unique_ptr<PacketStretches> forStream (const FfmpegDecoder& first, int chunkFrames, const std::function<std::unique_ptr<FfmpegDecoder>()>& openAnother);

    /** `demuxer`: opened on the file as the decoders were, so that it has
        read the same packets, and used for nothing else. */
    PacketStretches (std::unique_ptr<FfmpegDecoder> demuxer, juce::int64 packetsPerStretch);

    struct Stretch
    {
        FfmpegDecoder::Packets preRoll, packets;
        bool failed = false; // the demuxer failed in or before it
        bool endsStream = false; // the stream ended in or before it
    };

    /** The packets of stretch `index` (the first starts where opening a
        decoder stopped reading; the one the stream ends in says so, and
        every later one is empty). Each stretch can be taken once. */
    Stretch take (juce::int64 index);

    /** The stretches go on until the stream ends, whatever its header
        declared. */
    juce::int64 getNumStretches() const override { return LLONG_MAX; }
    bool start (FfmpegDecoder& decoder, juce::int64 index, bool& endsStream) override;

private:
    void readNextStretch();

    std::mutex lock;
    const std::unique_ptr<FfmpegDecoder> demuxer;
    const juce::int64 packetsPerStretch;
    std::map<juce::int64, Stretch> ready;
    juce::int64 nextStretch = 0;
    FfmpegDecoder::Packets nextPreRoll;
    bool failed = false; // the demuxer failed: every stretch from then on has
    bool ended = false; // the demuxer reached the end: every stretch from then on has
};
