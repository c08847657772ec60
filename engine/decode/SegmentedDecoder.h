#pragma once

#include "BlockDecoder.h"
#include "ChunkQueue.h"
#include "FfmpegDecoder.h"
#include "StretchSource.h"

#include <functional>
#include <thread>
#include <vector>

/** Decodes a long stream that decodes in pieces (FfmpegDecoder::getPieces)
    on several threads at once. The stream is cut into stretches: of a fixed
    number of bytes for FLAC, whose frames FlacFrameReader finds, or of
    packets for MP3. Decoder k, on a thread of its own, decodes stretches
    k, k + n, k + 2n... read() hands the stretches on in order (a FLAC
    stretch checked to begin at the very sample the one before ended on), so
    the result is the stream as one decoder gives it. Memory stays at a few
    chunks per decoder, whatever the file's length.

    Where a stretch cannot be decoded that way (damage, bytes that are not
    frames, a stream shorter than it declares), a decoder of the usual kind,
    from `openAnother`, takes over at the first sample not yet handed on
    (FLAC by seeking to it, MP3 by decoding from the start and dropping
    what was handed on): whatever that decoder makes of the rest of the
    file, samples or failure, is the result.

    Threads: construct it, read() and destroy it on one thread. Destroying
    it stops the decoding threads without waiting for the rest of the file. */
class SegmentedDecoder : public BlockDecoder
{
public:
    /** All decoders opened on the same file, that can decode in pieces. A
        FLAC stretch holds about half a chunk's worth of frames, on average;
        an MP3 one two chunks'. */
    SegmentedDecoder (std::vector<std::unique_ptr<FfmpegDecoder>> decoders, int numChannels, int chunkFrames, std::function<std::unique_ptr<FfmpegDecoder>()> openAnother);
    ~SegmentedDecoder() override;

    juce::int64 getLengthInFrames() const override { return declaredFrames; }
    int read (float* const* dest, int maxFrames) override;
    int readInPlace (const float* const*& frames, int maxFrames) override;

    /** Why read() returned -1. */
    FfmpegDecoder::Status getFailure() const noexcept { return failure; }

private:
    struct Chunk
    {
        juce::AudioBuffer<float> samples;
        int numFrames = 0; // -1: the stretch must be decoded the usual way
        bool endsStretch = false;
        bool endsStream = false; // with endsStretch: no later stretch holds anything
        juce::int64 firstSample = -1; // in a stretch's first chunk: where its first frame begins
        juce::int64 firstByte = -1; // FLAC, in a stretch's first chunk: where in the file that frame begins
        juce::int64 nextByte = -1; // FLAC, in a stretch's last chunk: where the frame after it begins
        juce::int64 framesDecoded = 0; // by this chunk's thread so far, before trims
        bool endedOnError = false; // with endsStream: its last packet could not be decoded
    };

    struct Worker
    {
        Worker (std::unique_ptr<FfmpegDecoder> decoderToUse, int numChannels, int chunkFrames);

        std::unique_ptr<FfmpegDecoder> decoder;
        ChunkQueue<Chunk> chunks;
        std::thread thread;
    };

    void decodeStretches (size_t index);
    void stopWorkers();
    int takeOver (float* const* dest, int maxFrames);
    void finishChunk();
    int giveUp (FfmpegDecoder::Status why);
    juce::int64 decodedInAll() const;
    bool holdsDeclaredLength() const;

    const StreamLength length;
    const juce::int64 declaredFrames;
    const int numChannels, chunkFrames;
    std::vector<std::unique_ptr<Worker>> workers;
    std::function<std::unique_ptr<FfmpegDecoder>()> openAnother;
    std::unique_ptr<StretchSource> stretches;

    // The reading side only.
    juce::int64 readStretch = 0, delivered = 0, nextByte = -1;
    int readOffset = 0;
    bool atStretchStart = true, allTaken = false, finished = false;
    bool lengthMustBeWhole = false; // the stream ended on a packet that could not be decoded
    std::vector<juce::int64> framesDecoded; // per thread, as its last chunk taken said
    Worker* readingFrom = nullptr;
    Chunk* reading = nullptr; // the chunk being read, still at the front of its thread's queue
    const float* inPlace[2] = {};
    juce::AudioBuffer<float> usualBlock;
    std::unique_ptr<FfmpegDecoder> usual; // once the usual way has taken over
    bool resumedUsual = false; // it went on from the first sample not handed on
    FfmpegDecoder::Status failure = FfmpegDecoder::Status::ok;

    JUCE_DECLARE_NON_COPYABLE (SegmentedDecoder)
};
