#include "FfmpegDecoder.h"

#include "FfmpegFileInput.h"
#include "FlacFrameCrc.h"
#include "FlacFrameReader.h"
#include "InputAdmission.h"
#include "InputTags.h"
#include "MetadataChunks.h"
#include "RegularFileStream.h"
#include "SampleConversion.h"
#include "SpeakerMap.h"
#include "StreamLength.h"
#include "WavDataChunk.h"

#include "ChannelMixer.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

namespace
{
// What readPacket() returns when the range being decoded ends.
constexpr int endOfRange = 1;

// FFmpeg's libopenmpt demuxer reads a tracker module whole into memory,
// however large the file says it is, and libopenmpt then holds it whole.
// Modules are a few megabytes at most: a larger file is refused unread.
constexpr juce::int64 largestModuleBytes = (juce::int64) 64 << 20;

bool needsStreamInfo (const AVFormatContext& context)
{
    if (context.nb_streams == 0)
        return (context.ctx_flags & AVFMTCTX_NOHEADER) != 0;
    // The WAV demuxer has 16-bit PCM probed for DTS frames stored as
    // samples (CD rips), once it reads the data.
    const auto& parameters = *context.streams[0]->codecpar;
    return (parameters.codec_id == AV_CODEC_ID_TRUEHD && parameters.ch_layout.nb_channels == 0)
           || (parameters.codec_id == AV_CODEC_ID_PCM_S16LE && std::strcmp (context.iformat->name, "wav") == 0);
}

/** A stream's language tag where it is a plain code ("eng", "pt-BR"), for
    the log; anything else in the tag is not shown. */
juce::String readLanguageTag (const AVStream& stream)
{
    const auto* tag = av_dict_get (stream.metadata, "language", nullptr, 0);

    if (tag == nullptr || tag->value == nullptr)
        return {};

    const std::string value (tag->value);
    const bool plain = ! value.empty() && value.size() <= 16 && value != "und"
                       && std::all_of (value.begin(), value.end(), [] (char c)
                                       { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; });

    return plain ? juce::String (value) : juce::String();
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

FfmpegDecoder::FfmpegDecoder (const juce::File& input, const InputFormatTable::Entry* nameEntry)
    : file (input),
      byName (nameEntry),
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

    tags = InputTags::read (*ffmpeg->container, *ffmpeg->audio, hiddenTags);
    hiddenTags.clear();

    if (! decodeNextFrame() && failure != Status::ok)
        return openedByExtensionOnly ? Status::notAudioFormat : failure;

    const auto& parameters = *ffmpeg->audio->codecpar;

    // A stream without a single frame: cut short if its container declares
    // more, else a file with no audio, whatever the format. A file its
    // extension alone opened must at least hold some audio.
    if (ffmpeg->mixer == nullptr)
    {
        if (openedByExtensionOnly)
            return Status::notAudioFormat;

        sampleRate = parameters.sample_rate;
        numInputChannels = parameters.ch_layout.nb_channels;
        readDeclaredLength();
        return length.isWhole (0) ? Status::noAudio : Status::damaged;
    }

    // No rate at all is damage; which rates are converted is the caller's
    // to say.
    if (sampleRate < 1.0 || numInputChannels <= 0)
        return Status::damaged;

    numChannels = juce::jmin (2, numInputChannels);

    const auto codecId = parameters.codec_id;

    // A WAV whose sizes were left open is not yet one: its copy gets them.
    if (container->mayBeTargetForm && ! sizesLeftOpen
        && (codecId == AV_CODEC_ID_PCM_U8 || codecId == AV_CODEC_ID_PCM_S16LE || codecId == AV_CODEC_ID_PCM_S24LE))
        pcmWavBits = av_get_bits_per_sample (codecId);

    return Status::ok;
}

InputCover::Found FfmpegDecoder::getCover() const
{
    auto found = ffmpeg->container != nullptr ? InputCover::read (*ffmpeg->container) : InputCover::Found {};

    if (found.bytes.isEmpty() && ! found.tooLarge && hiddenCover.size > 0)
        if (auto check = RegularFileStream::open (file).stream; check != nullptr)
            found = InputCover::readAt (*check, hiddenCover.at, hiddenCover.size);

    return found;
}

void FfmpegDecoder::readDeclaredLength()
{
    // A chain's links are each read as the file they were before they were
    // joined, with the length each declares.
    const auto framesPerPacket = ffmpeg->frame != nullptr ? ffmpeg->frame->nb_samples : 0;
    juce::int64 soundBytes = -1;

    if (StreamLength::hasFixedBlocks (ffmpeg->audio->codecpar->codec_id))
        if (auto check = RegularFileStream::open (file).stream; check != nullptr)
            soundBytes = StreamLength::findSoundBytes (*check);

    length = StreamLength (*container, *ffmpeg->container, *ffmpeg->audio, sampleRate, framesPerPacket, ffmpeg->input.getTotalLength(), soundBytes);
}

juce::int64 FfmpegDecoder::getLengthInFrames() const
{
    // For progress: the links' granules, whatever their rates.
    return oggLinks.count > 1 ? juce::jmin (oggLinks.lastGranules, (juce::int64) 1 << 50) : length.getEstimate();
}

FfmpegDecoder::Status FfmpegDecoder::openContainer()
{
    auto& f = *ffmpeg;

    // Before FFmpeg reads a byte: the metadata of a WAV, AIFF, FLAC or MP4
    // file that it would read whole, where too large for that, is hidden
    // from it (an ID3v2 tag at the start passed over), and the tags read
    // here, cut short.
    if (auto check = file.createInputStream(); check != nullptr)
    {
        auto found = MetadataChunks::scan (*check, InputTags::maxValueBytes);

        for (const auto position : found.hidden)
            f.input.hideChunkAt (position);

        for (auto& [position, bytes] : found.shown)
            f.input.showBytesAt (position, std::move (bytes));

        f.input.skipStart (found.skipped);

        hiddenTags = std::move (found.tags);
        hiddenCover = found.cover;
    }

    if (! f.input.open())
        return Status::cannotRead;

    const auto demuxer = InputAdmission::chooseDemuxer (*f.input.getContext(), byName);
    openedByExtensionOnly = demuxer.byExtensionOnly;

    if (demuxer.format == nullptr)
        return demuxer.status;

    f.container = avformat_alloc_context();

    if (f.container == nullptr)
        return Status::cannotRead;

    f.input.attachTo (*f.container);
    container = demuxer.container;

    if (av_match_name (demuxer.format->name, "libopenmpt") != 0 && f.input.getTotalLength() > largestModuleBytes)
        return Status::notAudioFormat;

    // A WAV written to a pipe, by a recorder that crashed or by one still
    // recording leaves its sizes open (0 or all ones, in the data chunk or
    // in ds64): its data runs to where the file ends now, and what is
    // recorded meanwhile waits for the next conversion.
    AVDictionary* options = nullptr;

    if (container->end == InputFormatTable::StreamEnd::wavDataChunk)
        if (auto check = RegularFileStream::open (file).stream; check != nullptr && WavDataChunk::findDeclaredEnd (*check) < 0)
        {
            av_dict_set (&options, "ignore_length", "1", 0);
            f.input.endAt (f.input.getTotalLength());
            sizesLeftOpen = true;
        }

    av_dict_set (&options, "codec_whitelist", InputAdmission::getDecoderWhitelist(), 0);

    const auto opened = avformat_open_input (&f.container, "", demuxer.format, &options);
    av_dict_free (&options);

    if (opened < 0)
    {
        // avformat_open_input frees the context on failure.
        f.container = nullptr;
        return InputAdmission::whenOpenFails (opened, openedByExtensionOnly, file, byName);
    }

    // The FLAC demuxer stops reading its header where the frames begin.
    if (container->pieces == InputFormatTable::Pieces::flacFrames)
    {
        framesStartByte = avio_tell (f.input.getContext()) + f.input.getSkipped();
        framesEndByte = f.input.getTotalLength();
    }

    if (container->end != InputFormatTable::StreamEnd::unchecked || container->heardLength == InputFormatTable::HeardLength::granule)
    {
        auto check = RegularFileStream::open (file).stream;

        if (check == nullptr)
            return Status::cannotRead;

        if (! StreamLength::endsWhereItMust (container->end, *check))
            return Status::damaged;

        if (container->heardLength == InputFormatTable::HeardLength::granule)
        {
            oggLinks = OggChain::scan (*check);

            // Pages that stop before the end, or a link cut short and
            // joined to another, are data lost.
            if (! oggLinks.whole)
                return Status::damaged;

            if (oggLinks.count > 1)
                return openLink (0);
        }
    }

    // A VOC file makes its stream at its first block, a raw TrueHD stream
    // leaves its channels to what the parser finds, and a WAV's 16-bit PCM
    // may be DTS: FFmpeg reads on to learn them, and keeps the packets it
    // read for the decoding, which judges a file it could not make sense of.
    // A WAV still being recorded is no rip: its last packet may be cut
    // inside a frame, which only the decoding may pass over.
    // FFmpeg's stream info is read at most once: a second read of it
    // crashes.
    bool streamInfoRead = false;

    if (! sizesLeftOpen && needsStreamInfo (*f.container))
    {
        streamInfoRead = true;
        const auto headerCodec = f.container->nb_streams > 0 ? f.container->streams[0]->codecpar->codec_id : AV_CODEC_ID_NONE;
        const auto headerDuration = f.container->nb_streams > 0 ? f.container->streams[0]->duration : AV_NOPTS_VALUE;
        avformat_find_stream_info (f.container, nullptr);

        // DTS found in a WAV's samples: its length was reckoned in PCM
        // frames, which its frames need not fill. The data chunk's size
        // still says where the file must end. PCM it stays: its length is
        // the header's, not the estimate from the bit rate FFmpeg has put
        // in its place, which can come out a frame short.
        if (headerCodec == AV_CODEC_ID_PCM_S16LE && f.container->nb_streams > 0)
            f.container->streams[0]->duration = f.container->streams[0]->codecpar->codec_id != headerCodec ? AV_NOPTS_VALUE : headerDuration;
    }

    return chooseAudioStream (streamInfoRead);
}

FfmpegDecoder::Status FfmpegDecoder::chooseAudioStream (bool streamInfoRead)
{
    auto& f = *ffmpeg;
    auto chosen = InputAdmission::chooseAudioStream (*f.container);

    // Some containers (MPEG program streams, FLV) make their streams only
    // as their packets come: those are looked for, with only audio
    // decoders allowed (InputAdmission::getDecoderWhitelist).
    if (chosen < 0 && ! streamInfoRead && (f.container->ctx_flags & AVFMTCTX_NOHEADER) != 0)
        if (avformat_find_stream_info (f.container, nullptr) >= 0)
            chosen = InputAdmission::chooseAudioStream (*f.container);

    if (chosen == AVERROR_DECODER_NOT_FOUND)
        return Status::notAudioFormat;

    if (chosen < 0)
        return openedByExtensionOnly ? Status::notAudioFormat : Status::noAudio;

    int audioStreams = 0;

    for (unsigned int i = 0; i < f.container->nb_streams; ++i)
    {
        auto* stream = f.container->streams[i];

        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++audioStreams;

        if ((int) i == chosen)
            f.audio = stream;
        else
            stream->discard = AVDISCARD_ALL;
    }

    if (audioStreams > 1)
        chosenStream = { chosen, readLanguageTag (*f.audio) };

    return Status::ok;
}

FfmpegDecoder::Status FfmpegDecoder::openLink (size_t index)
{
    // Each link of a chain is read as the file it was before it was joined,
    // by the same demuxer: past the first link, FFmpeg's timestamps and
    // trims go astray (a link of one page, or one after such a link, loses
    // or gains a few hundred frames), and a link whose rate or channels
    // differ needs a decoder of its own.
    const auto* demuxer = ffmpeg->container->iformat;
    auto next = std::make_unique<Ffmpeg> (file);
    next->input.limitTo (oggLinks.starts[index], index + 1 < oggLinks.starts.size() ? oggLinks.starts[index + 1] : -1);

    if (! next->input.open() || (next->container = avformat_alloc_context()) == nullptr)
        return Status::cannotRead;

    next->input.attachTo (*next->container);

    if (avformat_open_input (&next->container, "", demuxer, nullptr) < 0)
    {
        // avformat_open_input frees the context on failure.
        next->container = nullptr;
        return Status::damaged;
    }

    ffmpeg = std::move (next);
    link = index;
    return chooseAudioStream (false);
}

bool FfmpegDecoder::beginLink (size_t index)
{
    if (const auto opened = openLink (index); opened != Status::ok)
        return fail (opened == Status::noAudio ? Status::damaged : opened);

    if (const auto opened = openCodec(); opened != Status::ok)
        return fail (opened);

    // Counted afresh: each link's own declared length holds.
    length = StreamLength();
    rawFrames = framesDelivered = pendingSkip = 0;
    flushed = lengthRead = false;
    linkStarting = true;
    return decodeNextFrame();
}

FfmpegDecoder::Status FfmpegDecoder::openCodec()
{
    auto& f = *ffmpeg;
    auto& parameters = *f.audio->codecpar;

    // FFmpeg takes 24-bit samples in 32-bit WAVE_FORMAT_EXTENSIBLE
    // containers for 24-bit floats, and reads silence and three quarters
    // more frames than there are: they are integers, left-justified.
    if (container->mayBeTargetForm && parameters.codec_id == AV_CODEC_ID_PCM_F24LE && parameters.block_align == 4 * parameters.ch_layout.nb_channels)
    {
        parameters.codec_id = AV_CODEC_ID_PCM_S32LE;
        parameters.bits_per_raw_sample = 24;

        // Its length was reckoned in 24-bit samples, or came from ds64: the
        // data chunk's size still says where the file must end.
        f.audio->duration = AV_NOPTS_VALUE;
    }

    const auto* codec = avcodec_find_decoder (parameters.codec_id);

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
    // FFmpeg's frame threads, where the conversion may use more threads, for
    // the codecs that have them but do not decode in pieces (ALAC, WavPack):
    // for FLAC they make decoding alone faster but not the conversion (a
    // 10-minute file: 0.71-0.78 s with two, as with one, against 0.48-0.51 s
    // in pieces), and MP3 has none.
    const bool frameThreads = frameThreadsAllowed > 1 && (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) != 0
                              && parameters.codec_id != AV_CODEC_ID_FLAC && parameters.codec_id != AV_CODEC_ID_MP3;
    f.codec->thread_count = frameThreads ? frameThreadsAllowed : 1;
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

        // A last frame followed by other bytes: FFmpeg checks its CRC over
        // the bytes the frame turns out to take.
        if (frameReader->endsUnchecked())
            f.codec->err_recognition |= AV_EF_CRCCHECK;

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
        {
            // FFmpeg's SDS demuxer looks for one more packet's header at the
            // end of every file, and calls the nothing it finds invalid.
            if (demuxed == AVERROR_INVALIDDATA && packetsRead > 0 && avio_feof (f.input.getContext()) != 0
                && std::strcmp (f.container->iformat->name, "sds") == 0)
                return AVERROR_EOF;

            return demuxed;
        }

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
            return failUnlessPastTheEnd();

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
            return failUnlessPastTheEnd();

        // A packet that the file ended inside of. Where a WAV's sizes were
        // left open (written to a pipe, still being recorded), the last
        // read is short of a full packet, and may end inside a frame still
        // being written: its whole frames are the stream, and no damage.
        const auto blockAlign = f.audio->codecpar->block_align;

        if (sizesLeftOpen && blockAlign > 0 && (f.packet->flags & AV_PKT_FLAG_CORRUPT) != 0)
        {
            f.packet->size -= f.packet->size % blockAlign;
            f.packet->flags &= ~AV_PKT_FLAG_CORRUPT;

            if (f.packet->size == 0)
            {
                av_packet_unref (f.packet);
                continue;
            }
        }

        const bool corrupt = (f.packet->flags & AV_PKT_FLAG_CORRUPT) != 0;

        // A speech codec of fixed-size blocks whose last is cut short (GSM
        // in AIFF-C, as audio editors write it): the blocks before it are
        // the stream.
        if (blockAlign > 0 && f.packet->size < blockAlign && ! corrupt && StreamLength::hasFixedBlocks (f.audio->codecpar->codec_id) && isLastPacket())
        {
            av_packet_unref (f.packet);
            continue;
        }

        if (checkFlacCrcHere && frameReader == nullptr && f.packet->size > 0 && FlacFrameCrc::compute (f.packet->data, (size_t) f.packet->size) != 0)
        {
            f.codec->err_recognition |= AV_EF_CRCCHECK;
            checkFlacCrcHere = false;
        }

        const auto sent = corrupt ? AVERROR_INVALIDDATA : avcodec_send_packet (f.codec, f.packet);
        av_packet_unref (f.packet);

        if (sent < 0)
            return failUnlessPastTheEnd();
    }
}

bool FfmpegDecoder::isLastPacket()
{
    // Nothing after it but, perhaps, the pad byte of an odd-sized chunk.
    auto* io = ffmpeg->input.getContext();
    return avio_feof (io) || avio_size (io) - avio_tell (io) <= 1;
}

bool FfmpegDecoder::nothingFollows()
{
    // The packet that failed was the stream's last if the next read finds
    // the end; an error later on is damage all the same.
    auto& f = *ffmpeg;
    av_packet_unref (f.packet);
    const auto next = readStreamPacket (*f.packet);
    av_packet_unref (f.packet);
    return next == AVERROR_EOF;
}

bool FfmpegDecoder::failUnlessPastTheEnd()
{
    // Bytes after the last frame (a tag, padding) that the demuxer passes
    // on reach the decoder as one more packet, which it cannot decode: once
    // every frame the container declares is decoded, they are not damage.
    if (checkLengthAtEnd && length.getDeclared() > 0 && rawFrames >= length.getDeclared() && nothingFollows())
        return finishStream();

    // So too in a range that has decoded the stream's last frame, in a
    // packet that runs to the end of the file, as the stream's last packet
    // does (what the reader cannot vouch for is left to the usual way);
    // and, for the caller to weigh against the declared length, in the
    // last packet of a run that ends the stream.
    if ((frameReader != nullptr && rangeFirstSample >= 0 && rangeFirstSample + (rangeFrames - rangeStartFrames) >= length.getDeclared()
         && frameReader->getNextFrameByte() >= framesEndByte)
        || (inPacketRange && rangeEndsStream && nextRangePacket == rangePackets.size()))
    {
        rangeEndedOnError = inPacketRange;
        ended = true;
        return false;
    }

    return fail (Status::damaged);
}

bool FfmpegDecoder::takeFrame()
{
    auto& f = *ffmpeg;
    const auto& frame = *f.frame;
    const auto numSamples = frame.nb_samples;

    // A link of a chain in another format begins with this frame: it waits
    // for the caller to begin anew (beginNextFormat).
    if (linkStarting
        && (frame.sample_rate != (int) sampleRate || frame.ch_layout.nb_channels != numInputChannels
            || SampleConversion::getIntegerBits (frame.format, f.codec->bits_per_raw_sample) != integerBits))
    {
        nextFormatWaiting = true;
        return false;
    }

    linkStarting = false;

    if (f.mixer == nullptr)
    {
        // The first frame tells the rate and channels as they really are.
        sampleRate = frame.sample_rate;
        numInputChannels = frame.ch_layout.nb_channels;
        integerBits = SampleConversion::getIntegerBits (frame.format, f.codec->bits_per_raw_sample);
        f.mixer = std::make_unique<ChannelMixer> (SpeakerMap::fromLayout (frame.ch_layout));
    }
    else if (frame.sample_rate != (int) sampleRate || frame.ch_layout.nb_channels != numInputChannels)
    {
        // A chained stream whose links differ: one resampler cannot serve
        // both, and a guess would come out at the wrong speed.
        av_frame_unref (f.frame);
        return fail (Status::formatChanges);
    }

    // Before this frame's samples are counted, so that the cap and the trims
    // hold from the first sample on.
    if (! lengthRead)
    {
        lengthRead = true;
        readDeclaredLength();
    }

    rawFrames += numSamples;
    rangeFrames += numSamples;
    lastFrameStart = frame.pts != AV_NOPTS_VALUE ? (juce::int64) av_rescale_q (frame.pts, f.audio->time_base, AVRational { 1, juce::jmax (1, (int) sampleRate) }) : -1;

    juce::int64 discardAtEnd = 0;

    if (const auto* skip = av_frame_get_side_data (&frame, AV_FRAME_DATA_SKIP_SAMPLES); skip != nullptr && skip->size >= 8)
    {
        pendingSkip += (juce::int64) juce::ByteOrder::littleEndianInt (skip->data);
        discardAtEnd = (juce::int64) juce::ByteOrder::littleEndianInt (skip->data + 4);
    }

    if (length.ignoresCodecEndTrim())
        discardAtEnd = 0;

    const auto skipHere = (int) juce::jmin (pendingSkip, (juce::int64) numSamples);
    pendingSkip -= skipHere;
    auto count = (int) juce::jmax ((juce::int64) 0, numSamples - skipHere - discardAtEnd);

    if (const auto framesToDeliver = length.getFramesToDeliver(); framesToDeliver >= 0)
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

std::optional<BlockDecoder::Format> FfmpegDecoder::beginNextFormat()
{
    if (! nextFormatWaiting)
        return std::nullopt;

    // The frame that showed the new format is the first taken in it, by a
    // mixer made for it.
    nextFormatWaiting = linkStarting = false;
    mixToMono = false;
    ffmpeg->mixer.reset();
    takeFrame();

    numChannels = juce::jmin (2, numInputChannels);

    if (monoWanted && numChannels == 2)
    {
        mixToMono = true;
        numChannels = 1;
    }

    if (sampleRate < 1.0 || numInputChannels <= 0)
        fail (Status::damaged);

    return getDeliveredFormat();
}

BlockDecoder::Format FfmpegDecoder::getDeliveredFormat() const noexcept
{
    // A mix of more than two channels, or of two into one, leaves the
    // integer grid.
    return { sampleRate, numChannels, numInputChannels <= 2 && ! mixToMono ? integerBits : 0 };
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
    // Every link of a chained file, whatever its channels.
    monoWanted = true;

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
    if (ffmpeg == nullptr || ffmpeg->audio == nullptr || container == nullptr || length.getDeclared() <= 0 || length.getFramesToDeliver() >= 0)
        return Pieces::none;

    const auto& parameters = *ffmpeg->audio->codecpar;

    if (container->pieces == Pieces::flacFrames && parameters.codec_id == AV_CODEC_ID_FLAC && pendingSkip == 0
        && framesStartByte > 0 && framesEndByte > framesStartByte && readFlacStreamInfo (parameters).maxBlockSize > 0)
        return Pieces::flacFrames;

    if (container->pieces == Pieces::packets && parameters.codec_id == AV_CODEC_ID_MP3 && getFramesPerPacket() > 0)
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
    rangeEndedOnError = false;
    rangeStartFrames = rangeFrames;

    if (keepWhatOpenDecoded)
        return;

    avcodec_flush_buffers (ffmpeg->codec);
    dropPending();
    ended = flushed = false;
    failure = Status::ok;
}

void FfmpegDecoder::startPacketRange (Packets preRoll, Packets packets, bool continuesOpen, bool endsStream)
{
    startRange (continuesOpen && ! inRanges);
    rangePackets = std::move (packets);
    nextRangePacket = 0;
    inPacketRange = true;
    rangeEndsStream = endsStream;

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
    if (checkLengthAtEnd && ! length.isWhole (rawFrames))
        return fail (Status::damaged);

    // A chain goes on with its next link.
    if (oggLinks.count > 1 && link + 1 < oggLinks.starts.size())
    {
        ended = false;
        return beginLink (link + 1);
    }

    return false;
}

int FfmpegDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    while (done < maxFrames)
    {
        if (pendingOffset == pendingFrames)
        {
            if (ended || nextFormatWaiting || ! decodeNextFrame())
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
        if (ended || nextFormatWaiting || ! decodeNextFrame())
            return failure != Status::ok ? -1 : 0;

    convertPending();
    const auto numThisTime = juce::jmin (maxFrames, pendingFrames - pendingOffset);

    for (int ch = 0; ch < numChannels; ++ch)
        inPlace[ch] = mixed.getReadPointer (ch, pendingOffset);

    frames = inPlace;
    pendingOffset += numThisTime;
    return numThisTime;
}

bool FfmpegDecoder::resumeAt (juce::int64 sample)
{
    // FLAC frames decode on their own and say where they begin, so a seek
    // gives the very samples decoding from the start would.
    if (! canResume() || sample <= 0)
        return false;

    auto& f = *ffmpeg;
    const auto timestamp = av_rescale_q (sample, AVRational { 1, juce::jmax (1, (int) sampleRate) }, f.audio->time_base);

    if (av_seek_frame (f.container, f.audio->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;

    avcodec_flush_buffers (f.codec);
    dropPending();
    ended = flushed = false;
    failure = Status::ok;

    // Where a frame begins is its number times the block size, which only
    // a whole block tells: the last, shorter one gives a wrong place.
    const auto blockSize = (juce::int64) readFlacStreamInfo (*f.audio->codecpar).maxBlockSize;

    for (;;)
    {
        if (! decodeNextFrame() || lastFrameStart < 0 || lastFrameStart > sample || blockSize <= 0 || lastFrameStart % blockSize != 0)
            return false;

        const auto frameEnd = lastFrameStart + pendingFrames;

        if (pendingFrames != blockSize && frameEnd != length.getDeclared())
            return false;

        if (frameEnd <= sample)
        {
            dropPending();
            continue;
        }

        pendingOffset = (int) (sample - lastFrameStart);
        rawFrames = frameEnd;
        return true;
    }
}
