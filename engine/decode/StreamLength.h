#pragma once

#include "InputFormatTable.h"

struct AVFormatContext;
struct AVStream;
struct AVCodecParameters;

/** The length and damage rules for one input stream, in one place: what the
    container's declared length is worth (exact, or only an estimate), how
    many of the decoded frames are the audio as it should be heard, and
    whether a stream that has ended is whole.

    - Only a container of the table's exactLength column declares a length
      that a whole stream must reach; a lossy codec may end up to about a
      frame short of it (a frame kept for the decoder's overlap).
    - Where the container states where the audio ends (an MP4 edit list, an
      Ogg granule), that many frames are delivered, FFmpeg's own end trim
      aside.
    - A chained Ogg file is read a link at a time (FfmpegDecoder), each
      with the length it declares.
    - A codec of fixed-size blocks (ADPCM, GSM) pads its last block out:
      the count of frames the container states (a WAV's or Wave64's fact
      chunk, an AIFF-C's COMM chunk) is where the audio ends if it falls in
      the last block the sound data holds. FFmpeg reads an AIFF-C's count
      as blocks, which libsndfile writes as frames: whichever reading fits
      the sound data is the length.
    - Where a file must end is the container's own rule (endsWhereItMust).

    Pure data once made: callable from any thread. */
class StreamLength
{
public:
    StreamLength() = default;

    /** Reads what the container says of its stream once the first frame has
        told the rate (and, where a packet is one frame, a packet's frames);
        `soundBytes` is findSoundBytes() of the file, for a codec of
        fixed-size blocks, else -1. */
    StreamLength (const InputFormatTable::Container& container,
                  const AVFormatContext& context,
                  const AVStream& stream,
                  double sampleRate,
                  int firstFrameSamples,
                  juce::int64 fileSize,
                  juce::int64 soundBytes);

    /** For progress only; -1 when nothing is known. */
    juce::int64 getEstimate() const noexcept { return estimate; }

    /** The exact length the container declares, or -1. */
    juce::int64 getDeclared() const noexcept { return declared; }

    /** How far short of the declared length a whole stream may end. */
    juce::int64 getTolerance() const noexcept { return tolerance; }

    /** How many frames, after the codec's delay, are the audio; -1 for as
        many as are decoded. */
    juce::int64 getFramesToDeliver() const noexcept { return framesToDeliver; }

    /** True where FFmpeg's end trim is not to be applied (the container's
        own count of frames to deliver rules instead). */
    bool ignoresCodecEndTrim() const noexcept { return ignoreEndTrim; }

    /** True if a stream that ended after `framesDecoded` frames (before
        trims) holds all that its container declares, and no more where
        the count is exact. */
    bool isWhole (juce::int64 framesDecoded) const noexcept { return declared <= 0 || (framesDecoded + tolerance >= declared && ! isOverlong (framesDecoded)); }

    /** True if a stream decoded to more frames than its exact declared
        length: its header is not that of these frames (another file's, or
        the file's before it was written over). Only where the count is
        exact: a lossless codec whose frames are all delivered. */
    bool isOverlong (juce::int64 framesDecoded) const noexcept { return declared > 0 && tolerance == 0 && framesToDeliver < 0 && framesDecoded > declared; }

    /** True for codecs whose packets are blocks of one fixed size, each
        decoded on its own (GSM, ADPCM): their last block may be cut short. */
    static bool hasFixedBlocks (int codecId);

    /** The bytes of audio a WAV, Wave64 or AIFF file's data chunk holds, as
        far as the file goes; -1 for other files, or where the size is left
        open. */
    static juce::int64 findSoundBytes (juce::InputStream& file);

    /** False for a file cut short of where its container says it must end
        (the table's StreamEnd column). */
    static bool endsWhereItMust (InputFormatTable::StreamEnd end, juce::InputStream& file);

private:
    void readLastBlock (const AVCodecParameters& parameters, juce::int64 soundBytes);

    juce::int64 estimate = -1, declared = -1, tolerance = 0, framesToDeliver = -1;
    bool ignoreEndTrim = false;
};
