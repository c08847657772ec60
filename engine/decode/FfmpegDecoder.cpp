#include "FfmpegDecoder.h"

#include "FlacFrameCrc.h"
#include "FlacFrameReader.h"
#include "FfmpegFileInput.h"
#include "InputTags.h"
#include "SampleConversion.h"
#include "SpeakerMap.h"

#include "ChannelMixer.h"
#include "OggStreamEnd.h"
#include "WavDataChunk.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace
{
// What readPacket() returns when the range being decoded ends.
constexpr int endOfRange = 1;

// Containers whose headers (or tables, or last page) state the exact number
// of samples in the stream; elsewhere a length is only an estimate.
constexpr const char* exactLengthContainers[] = { "wav", "w64", "aiff", "caf", "au", "flac", "ogg", "mp3", "mov", "wv", "ape", "tta" };

// Containers whose declared length is that of the audio as it should be
// heard, delay and padding trimmed (less the codec's initial padding).
constexpr const char* lastSampleContainers[] = { "ogg", "mov" };

// Far beyond any recording's rate: a header that says so is damaged.
constexpr double maxInputRate = 6144000.0;

// Lossy codecs may end up to about a frame short of what the container
// counts (a frame the decoder keeps for its overlap, an info frame).
constexpr juce::int64 lossyTolerance = 4096;

// A demuxer's name may list several ("mov,mp4,m4a,3gp,3g2,mj2").
bool nameIsIn (const char* demuxerName, const char* const* names, size_t numNames)
{
    for (size_t i = 0; i < numNames; ++i)
        if (av_match_name (names[i], demuxerName) != 0)
            return true;

    return false;
}

} // namespace

//==============================================================================
struct FfmpegDecoder::Ffmpeg
{
    ~Ffmpeg()
    {
        av_packet_free (&packet);
        av_frame_free (&frame);
        avcodec_free_context (&codec);
        avformat_close_input (&container);
    }

    explicit Ffmpeg (const juce::File& file) : input (file) {}

    FfmpegFileInput input; // outlives the container that reads it
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* audio = nullptr;
    std::unique_ptr<ChannelMixer> mixer;
};

FfmpegDecoder::FfmpegDecoder (const juce::File& input, const InputFormatTable::Entry& formatToUse)
    : file (input),
      format (formatToUse),
      ffmpeg (std::make_unique<Ffmpeg> (input))
{
}

FfmpegDecoder::~FfmpegDecoder() = default;

FfmpegDecoder::Status FfmpegDecoder::open()
{
    // FFmpeg's log is a process-wide setting: silenced once, before any
    // decoder runs.
    static const bool logSilenced = []
    {
        av_log_set_level (AV_LOG_QUIET);
        return true;
    }();
    juce::ignoreUnused (logSilenced);

    if (const auto status = openContainer(); status != Status::ok)
        return status;

    if (const auto status = openCodec(); status != Status::ok)
        return status;

    tags = InputTags::read (*ffmpeg->container, *ffmpeg->audio);

    if (! decodeNextFrame() && failure != Status::ok)
        return openedByExtensionOnly ? Status::notAudioFormat : failure;

    const auto& parameters = *ffmpeg->audio->codecpar;
    const bool haveFrame = ffmpeg->mixer != nullptr;

    // A file its extension alone opened must at least hold some audio.
    if (openedByExtensionOnly && ! haveFrame)
        return Status::notAudioFormat;

    if (! haveFrame)
    {
        sampleRate = parameters.sample_rate;
        numInputChannels = parameters.ch_layout.nb_channels;
    }

    if (sampleRate < 1.0 || sampleRate > maxInputRate || numInputChannels <= 0)
        return Status::damaged;

    numChannels = juce::jmin (2, numInputChannels);

    const auto codecId = parameters.codec_id;

    if (av_match_name ("wav", ffmpeg->container->iformat->name)
        && (codecId == AV_CODEC_ID_PCM_U8 || codecId == AV_CODEC_ID_PCM_S16LE || codecId == AV_CODEC_ID_PCM_S24LE))
        pcmWavBits = av_get_bits_per_sample (codecId);

    // A stream without a single frame: complete only if its container
    // declares no more than that.
    if (! haveFrame)
    {
        readDeclaredLength();

        if (declaredFrames > declaredTolerance)
            return Status::damaged;
    }

    return Status::ok;
}

void FfmpegDecoder::readDeclaredLength()
{
    const auto* stream = ffmpeg->audio;
    const auto* containerName = ffmpeg->container->iformat->name;
    const auto& parameters = *stream->codecpar;
    const AVRational perSample { 1, juce::jmax (1, (int) sampleRate) };
    constexpr juce::int64 largest = (juce::int64) 1 << 50;

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        estimatedFrames = juce::jmin (largest, (juce::int64) av_rescale_q (stream->duration, stream->time_base, perSample));
    else if (ffmpeg->container->duration > 0)
        estimatedFrames = juce::jmin (largest, (juce::int64) av_rescale_q (ffmpeg->container->duration, AV_TIME_BASE_Q, perSample));
    else if (parameters.bit_rate > 0)
        estimatedFrames = (juce::int64) juce::jmin ((double) largest, (double) file.getSize() * 8.0 / (double) parameters.bit_rate * sampleRate);
    else
        estimatedFrames = -1;

    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0
        || ! nameIsIn (containerName, exactLengthContainers, std::size (exactLengthContainers)))
        return;

    declaredFrames = estimatedFrames;

    const auto* descriptor = avcodec_descriptor_get (parameters.codec_id);
    declaredTolerance = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSLESS) != 0 ? 0 : lossyTolerance;

    // An MP4 edit list and an Ogg stream's last granule state where the
    // audio ends; FFmpeg leaves the encoder's padding of MP4 in, and its own
    // end trim of Ogg Vorbis cuts into files other encoders wrote. An Ogg
    // granule counts the Opus pre-skip, an edit list does not.
    if (nameIsIn (containerName, lastSampleContainers, std::size (lastSampleContainers)))
    {
        const bool isOgg = av_match_name ("ogg", containerName) != 0;
        framesToDeliver = declaredFrames - (isOgg ? juce::jmax (0, parameters.initial_padding) : 0);
        ignoreEndDiscard = isOgg;
    }
}

FfmpegDecoder::Status FfmpegDecoder::openContainer()
{
    auto& f = *ffmpeg;

    if (! f.input.open())
        return Status::cannotRead;

    // What the content is, judged by the content alone.
    const AVInputFormat* probed = nullptr;

    if (av_probe_input_buffer2 (f.input.getContext(), &probed, "", nullptr, 0, 0) < 0)
        probed = nullptr;

    const AVInputFormat* demuxer = nullptr;

    if (probed != nullptr && InputFormatTable::allowsContainer (format, probed->name))
        demuxer = probed;
    else if (probed != nullptr && InputFormatTable::isKnownContainer (probed->name))
        return Status::contentMismatch;
    else
    {
        // Probing can miss what the extension names (an MP3 behind a tag
        // larger than it looks at); the named container then has a try.
        demuxer = av_find_input_format (format.demuxers.front());
        openedByExtensionOnly = true;
    }

    if (demuxer == nullptr)
        return Status::notAudioFormat;

    f.container = avformat_alloc_context();

    if (f.container == nullptr)
        return Status::cannotRead;

    f.input.attachTo (*f.container);

    if (const auto opened = avformat_open_input (&f.container, "", demuxer, nullptr); opened < 0)
    {
        // avformat_open_input frees the context on failure. A header that
        // runs out of file is one cut short, whatever probing made of it.
        f.container = nullptr;
        return openedByExtensionOnly && opened != AVERROR_EOF && ! startsWithSignature() ? Status::notAudioFormat : Status::damaged;
    }

    // The FLAC demuxer stops reading its header where the frames begin.
    if (av_match_name ("flac", demuxer->name))
    {
        framesStartByte = avio_tell (f.input.getContext());
        framesEndByte = f.input.getTotalLength();
    }

    if (av_match_name ("ogg", demuxer->name) || av_match_name ("wav", demuxer->name))
    {
        auto check = file.createInputStream();

        if (check == nullptr)
            return Status::cannotRead;

        const bool complete = av_match_name ("ogg", demuxer->name) ? OggStreamEnd::isComplete (*check)
                                                                   : WavDataChunk::findDeclaredEnd (*check) <= check->getTotalLength();

        if (! complete)
            return Status::damaged;
    }

    for (unsigned int i = 0; i < f.container->nb_streams; ++i)
    {
        auto* stream = f.container->streams[i];

        if (f.audio == nullptr && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            f.audio = stream;
        else
            stream->discard = AVDISCARD_ALL;
    }

    return f.audio != nullptr ? Status::ok : (openedByExtensionOnly ? Status::notAudioFormat : Status::noAudio);
}

bool FfmpegDecoder::startsWithSignature() const
{
    char start[8] = {};
    auto stream = file.createInputStream();
    const auto numRead = stream != nullptr ? stream->read (start, (int) sizeof (start)) : 0;
    return numRead > 0 && InputFormatTable::startsWithSignature (format, start, (size_t) numRead);
}

FfmpegDecoder::Status FfmpegDecoder::openCodec()
{
    auto& f = *ffmpeg;
    const auto& parameters = *f.audio->codecpar;

    if (! InputFormatTable::allowsCodec (format, avcodec_get_name (parameters.codec_id)))
        return openedByExtensionOnly ? Status::notAudioFormat : Status::contentMismatch;

    const auto* codec = avcodec_find_decoder (parameters.codec_id);

    if (codec == nullptr)
        return Status::notAudioFormat;

    f.codec = avcodec_alloc_context3 (codec);
    f.frame = av_frame_alloc();
    f.packet = av_packet_alloc();

    if (f.codec == nullptr || f.frame == nullptr || f.packet == nullptr
        || avcodec_parameters_to_context (f.codec, &parameters) < 0)
        return Status::cannotRead;

    // Damage is an error, not something to conceal; delay and padding come
    // back as side data, so the samples they cover can be counted.
    f.codec->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_EXPLODE;

    // FLAC frames end in a CRC-16 that FFmpeg checks slowly: ours checks
    // each packet first, and hands the check back to FFmpeg for good at the
    // first that fails, since only FFmpeg knows where a frame followed by
    // other bytes ends (a tag after the last frame). Whole frames, one or
    // several, and zero padding come out 0 either way.
    if (parameters.codec_id == AV_CODEC_ID_FLAC)
    {
        f.codec->err_recognition &= ~AV_EF_CRCCHECK;
        checkFlacCrcHere = true;
    }
    f.codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    f.codec->pkt_timebase = f.audio->time_base;
    // One thread: frame threads cost more in hand-overs than they gain here,
    // with resampling on the other core.
    f.codec->thread_count = juce::jmax (1, getenv ("SONDREL_FRAME_THREADS") ? atoi (getenv ("SONDREL_FRAME_THREADS")) : 1);
    f.codec->thread_type = FF_THREAD_FRAME;

    if (avcodec_open2 (f.codec, codec, nullptr) < 0)
        return openedByExtensionOnly ? Status::notAudioFormat : Status::damaged;

    return Status::ok;
}

bool FfmpegDecoder::fail (Status why)
{
    failure = why;

    ended = true;
    return false;
}

int FfmpegDecoder::readPacket()
{
    auto& f = *ffmpeg;

    // Frames whose CRC the reader has checked.
    if (frameReader != nullptr)
    {
        const auto next = frameReader->next (*f.packet);

        if (next == FlacFrameReader::Result::end)
            return endOfRange;

        f.packet->stream_index = f.audio->index;
        return next == FlacFrameReader::Result::frame ? 0 : AVERROR_INVALIDDATA;
    }

    if (inPacketRange)
    {
        if (nextRangePacket == rangePackets.size())
            return endOfRange;

        av_packet_move_ref (f.packet, rangePackets[nextRangePacket++].get());
        return 0;
    }

    return readStreamPacket (*f.packet);
}

int FfmpegDecoder::readStreamPacket (AVPacket& packet)
{
    auto& f = *ffmpeg;

    for (;;)
    {
        if (const auto demuxed = av_read_frame (f.container, &packet); demuxed < 0)
            return demuxed;

        if (packet.stream_index == f.audio->index)
        {
            ++packetsRead;
            return 0;
        }

        av_packet_unref (&packet);
    }
}

void FfmpegDecoder::PacketDeleter::operator() (AVPacket* packet) const noexcept
{
    av_packet_free (&packet);
}

bool FfmpegDecoder::decodeNextFrame()
{
    auto& f = *ffmpeg;

    for (;;)
    {
        const auto received = avcodec_receive_frame (f.codec, f.frame);

        if (received == 0)
            return takeFrame();

        if (received == AVERROR_EOF)
            return finishStream();

        if (received != AVERROR (EAGAIN) || flushed)
            return fail (Status::damaged);

        const auto demuxed = readPacket();

        if (demuxed == endOfRange)
        {
            // A range ends at a packet boundary, and the codecs decoded in
            // ranges keep no frame back to flush.
            ended = true;
            return false;
        }

        if (demuxed == AVERROR_EOF)
        {
            flushed = true;

            if (avcodec_send_packet (f.codec, nullptr) < 0)
                return fail (Status::damaged);

            continue;
        }

        if (demuxed < 0)
            return fail (Status::damaged);

        // A packet that the file ended inside of.
        const bool corrupt = (f.packet->flags & AV_PKT_FLAG_CORRUPT) != 0;

        if (checkFlacCrcHere && frameReader == nullptr && f.packet->size > 0 && FlacFrameCrc::compute (f.packet->data, (size_t) f.packet->size) != 0)
        {
            f.codec->err_recognition |= AV_EF_CRCCHECK;
            checkFlacCrcHere = false;
        }

        const auto sent = corrupt ? AVERROR_INVALIDDATA : avcodec_send_packet (f.codec, f.packet);
        av_packet_unref (f.packet);

        if (sent < 0)
            return fail (Status::damaged);
    }
}

bool FfmpegDecoder::takeFrame()
{
    auto& f = *ffmpeg;
    const auto& frame = *f.frame;
    const auto numSamples = frame.nb_samples;

    if (f.mixer == nullptr)
    {
        // The first frame tells the rate and channels as they really are.
        sampleRate = frame.sample_rate;
        numInputChannels = frame.ch_layout.nb_channels;
        integerBits = SampleConversion::getIntegerBits (frame.format, f.codec->bits_per_raw_sample);
        f.mixer = std::make_unique<ChannelMixer> (SpeakerMap::fromLayout (frame.ch_layout));

        // Before this frame's samples are counted, so that the cap and the
        // trims hold from the first sample on.
        readDeclaredLength();
    }
    else if (frame.sample_rate != (int) sampleRate || frame.ch_layout.nb_channels != numInputChannels)
    {
        // A chained stream whose links differ: one resampler cannot serve
        // both, and a guess would come out at the wrong speed.
        av_frame_unref (f.frame);
        return fail (Status::formatChanges);
    }

    rawFrames += numSamples;
    rangeFrames += numSamples;

    juce::int64 discardAtEnd = 0;

    if (const auto* skip = av_frame_get_side_data (&frame, AV_FRAME_DATA_SKIP_SAMPLES); skip != nullptr && skip->size >= 8)
    {
        pendingSkip += (juce::int64) juce::ByteOrder::littleEndianInt (skip->data);
        discardAtEnd = (juce::int64) juce::ByteOrder::littleEndianInt (skip->data + 4);
    }

    if (ignoreEndDiscard)
        discardAtEnd = 0;

    const auto skipHere = (int) juce::jmin (pendingSkip, (juce::int64) numSamples);
    pendingSkip -= skipHere;
    auto count = (int) juce::jmax ((juce::int64) 0, numSamples - skipHere - discardAtEnd);

    if (framesToDeliver >= 0)
        count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, framesToDeliver - framesDelivered);

    framesDelivered += count;

    if (! SampleConversion::canConvert (frame.format))
    {
        av_frame_unref (f.frame);
        return fail (Status::damaged);
    }

    // The samples stay in the frame until they are read: read() converts
    // them straight to where they are wanted.
    pendingOffset = 0;
    pendingFrames = count;
    pendingFrom = skipHere;
    pendingInFrame = count > 0;

    if (! pendingInFrame)
        av_frame_unref (f.frame);

    return true;
}

void FfmpegDecoder::dropPending()
{
    if (pendingInFrame)
        av_frame_unref (ffmpeg->frame);

    pendingInFrame = false;
    pendingOffset = pendingFrames = 0;
}

void FfmpegDecoder::convertPending()
{
    if (! pendingInFrame)
        return;

    auto& f = *ffmpeg;
    const auto& frame = *f.frame;
    const auto inputs = frame.ch_layout.nb_channels;
    const bool needsMixing = inputs > 2;
    auto& target = needsMixing ? converted : mixed;
    target.setSize (inputs, pendingFrames, false, false, true);

    if (needsMixing)
        mixed.setSize (f.mixer->getNumOutputChannels(), pendingFrames, false, false, true);

    for (int ch = 0; ch < inputs; ++ch)
        SampleConversion::convertChannel (frame, ch, pendingFrom, pendingFrames, target.getWritePointer (ch));

    if (needsMixing)
        f.mixer->process (converted.getArrayOfReadPointers(), mixed.getArrayOfWritePointers(), pendingFrames);

    pendingInFrame = false;
    av_frame_unref (f.frame);

    if (mixToMono)
        mixPendingToMono (pendingFrames);
}

void FfmpegDecoder::convertPendingTo (float* const* dest, int numFrames)
{
    // One or two channels go from the frame straight to dest; more are
    // mixed on the way, in the decoder's own buffers.
    const auto& frame = *ffmpeg->frame;

    if (frame.ch_layout.nb_channels > 2)
    {
        convertPending();
        copyPendingTo (dest, numFrames);
        return;
    }

    const auto from = pendingFrom + pendingOffset;

    if (mixToMono)
    {
        converted.setSize (1, numFrames, false, false, true);
        auto* right = converted.getWritePointer (0);
        SampleConversion::convertChannel (frame, 0, from, numFrames, dest[0]);
        SampleConversion::convertChannel (frame, 1, from, numFrames, right);

        SampleConversion::mixIntoLeft (dest[0], right, numFrames);
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
            SampleConversion::convertChannel (frame, ch, from, numFrames, dest[ch]);
    }

    pendingOffset += numFrames;

    if (pendingOffset == pendingFrames)
        dropPending();
}

void FfmpegDecoder::copyPendingTo (float* const* dest, int numFrames)
{
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy_n (mixed.getReadPointer (ch, pendingOffset), numFrames, dest[ch]);

    pendingOffset += numFrames;
}

namespace
{
struct FlacStreamInfo
{
    std::uint32_t maxBlockSize = 0;
    std::size_t maxFrameBytes = 0, minFrameBytes = 0;
};

/** From the STREAMINFO block FFmpeg keeps as the FLAC stream's extradata:
    the block size, the most bytes a frame may take (the larger of what
    the block says and an uncompressed frame with its headers), and the
    fewest the block says one takes. */
FlacStreamInfo readFlacStreamInfo (const AVCodecParameters& parameters)
{
    FlacStreamInfo info;

    if (parameters.extradata == nullptr || parameters.extradata_size < 34)
        return info;

    const auto* block = parameters.extradata;
    const auto minBlockSize = (std::uint32_t) ((block[0] << 8) | block[1]);
    const auto maxBlockSize = (std::uint32_t) ((block[2] << 8) | block[3]);
    const auto minFrameSize = (std::size_t) ((block[4] << 16) | (block[5] << 8) | block[6]);
    const auto maxFrameSize = (std::size_t) ((block[7] << 16) | (block[8] << 8) | block[9]);
    const auto channels = (std::size_t) ((block[12] >> 1) & 7) + 1;
    const auto bits = (std::size_t) (((block[12] & 1) << 4) | (block[13] >> 4)) + 1;

    // Frames all of one size, but the last.
    if (minBlockSize < 16 || minBlockSize != maxBlockSize)
        return info;

    info.maxBlockSize = maxBlockSize;
    info.maxFrameBytes = juce::jmax (maxFrameSize, maxBlockSize * channels * (bits + 1) / 8 + 64 * channels + 64);
    info.minFrameBytes = minFrameSize;
    return info;
}
} // namespace

void FfmpegDecoder::setMixToMono()
{
    if (numChannels != 2 || mixToMono)
        return;

    mixToMono = true;
    numChannels = 1;

    // The frame decoded while opening, if it was taken from the frame.
    if (! pendingInFrame)
        mixPendingToMono (pendingFrames);
}

void FfmpegDecoder::mixPendingToMono (int numFrames)
{
    SampleConversion::mixIntoLeft (mixed.getWritePointer (0), mixed.getReadPointer (1), numFrames);
}

FfmpegDecoder::Pieces FfmpegDecoder::getPieces() const
{
    if (ffmpeg == nullptr || ffmpeg->audio == nullptr || declaredFrames <= 0 || framesToDeliver >= 0)
        return Pieces::none;

    const auto* demuxer = ffmpeg->container->iformat->name;
    const auto& parameters = *ffmpeg->audio->codecpar;

    if (av_match_name ("flac", demuxer) != 0 && parameters.codec_id == AV_CODEC_ID_FLAC && pendingSkip == 0
        && framesStartByte > 0 && framesEndByte > framesStartByte && readFlacStreamInfo (parameters).maxBlockSize > 0)
        return Pieces::flacFrames;

    if (av_match_name ("mp3", demuxer) != 0 && parameters.codec_id == AV_CODEC_ID_MP3 && getFramesPerPacket() > 0)
        return Pieces::packets;

    return Pieces::none;
}

int FfmpegDecoder::getFramesPerPacket() const noexcept
{
    // The decoder knows once it has decoded a frame; the container may not.
    if (ffmpeg->codec != nullptr && ffmpeg->codec->frame_size > 0)
        return ffmpeg->codec->frame_size;

    return ffmpeg->audio != nullptr ? ffmpeg->audio->codecpar->frame_size : 0;
}

void FfmpegDecoder::startRange (bool keepWhatOpenDecoded)
{
    // What open() decoded is the start of the first range, or nothing of it.
    if (! inRanges && ! keepWhatOpenDecoded)
    {
        rangeFrames = 0;
        pendingSkip = 0;
    }

    inRanges = true;
    checkLengthAtEnd = false;
    rangeFirstSample = -1;

    if (keepWhatOpenDecoded)
        return;

    avcodec_flush_buffers (ffmpeg->codec);
    dropPending();
    ended = flushed = false;
    failure = Status::ok;
}

void FfmpegDecoder::startPacketRange (Packets preRoll, Packets packets, bool continuesOpen)
{
    startRange (continuesOpen && ! inRanges);
    rangePackets = std::move (packets);
    nextRangePacket = 0;
    inPacketRange = true;

    if (continuesOpen)
        return;

    // Errors here belong to packets before the range, whose own range
    // reports them.
    for (auto& packet : preRoll)
    {
        if (avcodec_send_packet (ffmpeg->codec, packet.get()) == 0)
            while (avcodec_receive_frame (ffmpeg->codec, ffmpeg->frame) == 0)
                av_frame_unref (ffmpeg->frame);
    }
}

juce::int64 FfmpegDecoder::getRangeFirstByte() const noexcept
{
    return frameReader != nullptr ? frameReader->getFirstFrameByte() : -1;
}

juce::int64 FfmpegDecoder::getRangeNextByte() const noexcept
{
    return frameReader != nullptr ? frameReader->getNextFrameByte() : -1;
}

juce::int64 FfmpegDecoder::getLongestFrameBytes() const
{
    return ffmpeg->audio != nullptr ? (juce::int64) readFlacStreamInfo (*ffmpeg->audio->codecpar).maxFrameBytes : 0;
}

bool FfmpegDecoder::startFrameRange (juce::int64 from, juce::int64 to)
{
    const auto info = readFlacStreamInfo (*ffmpeg->audio->codecpar);

    if (frameReader == nullptr)
        frameReader = std::make_unique<FlacFrameReader> (file, framesStartByte, info.maxFrameBytes, info.minFrameBytes);

    startRange (false);

    switch (frameReader->start (from, to))
    {
        case FlacFrameReader::Result::frame:
            rangeFirstSample = (juce::int64) frameReader->getHeader().getFirstSample (info.maxBlockSize);
            return true;
        case FlacFrameReader::Result::end:
            ended = true;
            return true;
        case FlacFrameReader::Result::unverified:
            break;
    }

    return fail (Status::damaged);
}

bool FfmpegDecoder::finishStream()
{
    ended = true;

    // Less than the container declares is a file cut short, or a stream
    // with holes the decoder passed over.
    if (checkLengthAtEnd && declaredFrames > 0 && rawFrames + declaredTolerance < declaredFrames)
        return fail (Status::damaged);

    return false;
}

int FfmpegDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    while (done < maxFrames)
    {
        if (pendingOffset == pendingFrames)
        {
            if (ended || ! decodeNextFrame())
                return failure != Status::ok ? -1 : done;

            continue;
        }

        const auto numThisTime = juce::jmin (maxFrames - done, pendingFrames - pendingOffset);
        float* at[2] = { dest[0] + done, numChannels > 1 ? dest[1] + done : nullptr };

        if (pendingInFrame)
            convertPendingTo (at, numThisTime);
        else
            copyPendingTo (at, numThisTime);

        done += numThisTime;
    }

    return done;
}

int FfmpegDecoder::readInPlace (const float* const*& frames, int maxFrames)
{
    while (pendingOffset == pendingFrames)
        if (ended || ! decodeNextFrame())
            return failure != Status::ok ? -1 : 0;

    convertPending();
    const auto numThisTime = juce::jmin (maxFrames, pendingFrames - pendingOffset);

    for (int ch = 0; ch < numChannels; ++ch)
        inPlace[ch] = mixed.getReadPointer (ch, pendingOffset);

    frames = inPlace;
    pendingOffset += numThisTime;
    return numThisTime;
}
