#pragma once

#include "BlockDecoder.h"
#include "ChosenStream.h"
#include "DecodeStatus.h"
#include "InputCover.h"
#include "InputFormatTable.h"
#include "MetadataChunks.h"
#include "OggChain.h"
#include "StreamLength.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class FlacFrameReader;
struct AVPacket;

/** Reads one input of any format in InputFormatTable through FFmpeg's
    libraries.

    FFmpeg sees only a handle we opened on the input file: no protocol, and
    any attempt of a demuxer to open another file (a playlist, a reference)
    is refused. The content says what the file is (InputAdmission), whatever
    its name; the audio stream FFmpeg ranks best is decoded, with CRC checks
    on, trimmed of encoder delay and padding as the file declares, and mixed
    down by its channel layout; no other stream (video, cover art) is ever
    decoded. Where the container declares an exact length, a stream that
    ends short of it is damaged.

    Threads: open() and then read() from one thread at a time. */
class FfmpegDecoder : public BlockDecoder
{
public:
    using Status = DecodeStatus;

    /** `nameEntry`: the table's entry for the name the file was given by, if
        any, whose container has a try where probing finds nothing. */
    FfmpegDecoder (const juce::File& input, const InputFormatTable::Entry* nameEntry);
    FfmpegDecoder (const juce::File& input, const InputFormatTable::Entry& nameEntry) : FfmpegDecoder (input, &nameEntry) {}
    ~FfmpegDecoder() override;

    /** Before open(): how many threads FFmpeg may decode with, for a codec
        that decodes frames on several (1, the default: only the caller's). */
    void setFrameThreads (int numThreads) noexcept { frameThreadsAllowed = juce::jmax (1, numThreads); }

    /** Opens the file, checks its container and codec and decodes its first
        frame. Nothing else may be called if this does not return ok. */
    Status open();

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The bits of the integer samples the codec delivers, or 0 for float. */
    int getIntegerBits() const noexcept { return integerBits; }

    /** The bits per sample of a plain integer PCM stream in a WAV file
        (8, 16 or 24), or 0 for anything else. */
    int getPcmWavBits() const noexcept { return pcmWavBits; }

    /** A WAV whose sizes were left open (written to a pipe, still being
        recorded): read as long as the file was when opened. */
    bool hasSizesLeftOpen() const noexcept { return sizesLeftOpen; }

    /** After open(): makes read() deliver one channel where the stream has
        two, the mean of the two (for a chained file, in every link). */
    void setMixToMono();

    /** The rate, channels and integer bits read() delivers. */
    Format getDeliveredFormat() const noexcept;

    /** After open(): the audio stream decoded, where the file has several. */
    const ChosenStream& getChosenStream() const noexcept { return chosenStream; }

    /** Title, artist, album, date, genre, track and comment, where present,
        under those (lower-case) names. */
    const juce::StringPairArray& getTags() const noexcept { return tags; }

    /** After open(): the front cover's bytes, where the file holds one
        (InputCover); read from the container on each call. */
    InputCover::Found getCover() const;

    /** How the stream can be decoded in pieces, each giving the very samples
        that decoding it whole gives there: FLAC, whose frames stand alone,
        in stretches of bytes (startFrameRange); MP3 in stretches of packets
        (startPacketRange). Only for a stream with an exact declared length. */
    using Pieces = InputFormatTable::Pieces;

    Pieces getPieces() const;

    /** The frames each packet decodes to, where the codec says so, or 0. */
    int getFramesPerPacket() const noexcept;

    /** The exact length the container declares, or -1. */
    juce::int64 getDeclaredFrames() const noexcept { return length.getDeclared(); }

    /** What the container says of the stream's length, for a caller that
        counts the frames itself (decoding in pieces). */
    const StreamLength& getStreamLength() const noexcept { return length; }

    /** FLAC: where in the file the first frame begins, and the file's length
        when it was opened. */
    juce::int64 getFramesStartByte() const noexcept { return framesStartByte; }
    juce::int64 getFramesEndByte() const noexcept { return framesEndByte; }

    /** True where frames say where they begin (Pieces::flacFrames), so
        that resumeAt() may seek. */
    bool canResume() const { return getPieces() == Pieces::flacFrames; }

    /** Right after open(), where canResume(): makes read() go on from the
        stream's sample `sample`, as decoding from the start would. False,
        with the decoder of no further use, where it cannot. */
    bool resumeAt (juce::int64 sample);

    /** Pieces::flacFrames: makes read() decode the frames that begin in
        bytes [from, to) of the file, as FlacFrameReader finds them, and then
        end. From then on the length check at the end of the stream is the
        caller's (see getRangeFrames()), and a read() that returns -1 means
        only that these frames are not for decoding this way. False if the
        first of them cannot be found. */
    bool startFrameRange (juce::int64 from, juce::int64 to);

    struct PacketDeleter
    {
        void operator() (AVPacket* packet) const noexcept;
    };

    using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
    using Packets = std::vector<PacketPtr>;

    /** Reads the audio stream's next packet, as decoding would, for
        decoders that decode what another reads (PacketStretches): 0,
        AVERROR_EOF or another error. Not for a decoder that decodes. */
    int readStreamPacket (AVPacket& packet);

    /** How many of the audio stream's packets have been read: by open(), by
        decoding, or by readStreamPacket(). */
    juce::int64 getPacketsRead() const noexcept { return packetsRead; }

    /** Pieces::packets: makes read() decode `packets`, a run of the audio
        stream's packets, and then end. `preRoll`, the packets just before
        them, are decoded first and dropped, unless the run goes on from
        what open() decoded. As with startFrameRange(), the length check is
        then the caller's. */
    void startPacketRange (Packets preRoll, Packets packets, bool continuesOpen, bool endsStream);

    /** Once read() has ended a run of packets that ends the stream: true if
        its last packet could not be decoded (bytes after the last frame, or
        a last frame cut short), so that only the declared length, reached
        in full, tells which. */
    bool rangeEndedOnAnError() const noexcept { return rangeEndedOnError; }

    /** The frames decoded in ranges so far, before trims. */
    juce::int64 getRangeFrames() const noexcept { return rangeFrames; }

    /** How far short of the declared length a whole stream may end. */
    juce::int64 getDeclaredTolerance() const noexcept { return length.getTolerance(); }

    /** Where the range's first frame begins in the stream, or -1 if no
        frame begins in it. */
    juce::int64 getRangeFirstSample() const noexcept { return rangeFirstSample; }

    /** FLAC: where in the file the range's first frame begins (-1 if none
        does), and, once read() has ended, where the frame after its last
        begins. */
    juce::int64 getRangeFirstByte() const noexcept;
    juce::int64 getRangeNextByte() const noexcept;

    /** FLAC: the most bytes one frame of the stream may take. */
    juce::int64 getLongestFrameBytes() const;

    /** Why the last read() returned -1. */
    Status getFailure() const noexcept { return failure; }

    /** -1 when nothing about the length is known. */
    juce::int64 getLengthInFrames() const override;
    int read (float* const* dest, int maxFrames) override;
    int readInPlace (const float* const*& frames, int maxFrames) override;

    /** A chained Ogg file's next link, where its rate, channels or integer
        bits differ: read() ends at the link's last frame, and goes on with
        the next once this is called. */
    std::optional<Format> beginNextFormat() override;

private:
    struct Ffmpeg;

    Status openContainer();
    Status openCodec();
    Status chooseAudioStream (bool streamInfoRead);
    Status openLink (size_t index);
    bool beginLink (size_t index);
    void readDeclaredLength();
    int readPacket();
    bool decodeNextFrame();
    void startRange (bool keepWhatOpenDecoded);
    bool takeFrame();
    void mixPendingToMono (int numFrames);
    void dropPending();
    void convertPending();
    void convertPendingTo (float* const* dest, int numFrames);
    void copyPendingTo (float* const* dest, int numFrames);
    bool finishStream();
    bool fail (Status why);
    bool failUnlessPastTheEnd();
    bool isLastPacket();
    bool nothingFollows();

    const juce::File file;
    const InputFormatTable::Entry* const byName;
    std::unique_ptr<Ffmpeg> ffmpeg;

    double sampleRate = 0.0;
    int numInputChannels = 0, numChannels = 0, integerBits = 0, pcmWavBits = 0;
    bool openedByExtensionOnly = false, sizesLeftOpen = false;
    int frameThreadsAllowed = 1;
    const InputFormatTable::Container* container = nullptr;
    OggChain::Links oggLinks;
    StreamLength length;
    juce::int64 rawFrames = 0, pendingSkip = 0, framesDelivered = 0;
    juce::int64 lastFrameStart = -1; // where the frame taken last begins in the stream, or -1
    bool mixToMono = false, monoWanted = false;
    bool lengthRead = false;
    size_t link = 0; // of a chain, the one decoded
    bool linkStarting = false; // its first frame is still to come
    bool nextFormatWaiting = false; // the frame decoded last begins a link in another format
    juce::StringPairArray tags;
    ChosenStream chosenStream;
    std::vector<std::pair<std::string, std::string>> hiddenTags; // until open() has read the tags
    MetadataChunks::Found::Picture hiddenCover; // where a picture FFmpeg is not shown lies

    // The current frame's samples: until read, still in FFmpeg's frame
    // (pendingInFrame, from sample pendingFrom on), else in `mixed`.
    juce::AudioBuffer<float> converted, mixed;
    int pendingOffset = 0, pendingFrames = 0, pendingFrom = 0;
    bool pendingInFrame = false;
    const float* inPlace[2] = {};
    bool ended = false, flushed = false;
    Status failure = Status::ok;
    bool checkLengthAtEnd = true;
    bool checkFlacCrcHere = false; // FLAC: the packets' CRC is checked by FlacFrameCrc

    juce::int64 framesStartByte = -1, framesEndByte = -1;
    std::unique_ptr<FlacFrameReader> frameReader; // while decoding a range of frames
    juce::int64 rangeFirstSample = -1;
    bool inRanges = false;
    juce::int64 rangeFrames = 0, rangeStartFrames = 0, packetsRead = 0;
    Packets rangePackets; // while decoding a run of packets
    size_t nextRangePacket = 0;
    bool inPacketRange = false, rangeEndsStream = false, rangeEndedOnError = false;

    JUCE_DECLARE_NON_COPYABLE (FfmpegDecoder)
};
