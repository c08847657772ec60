#include "InputAdmission.h"

#include "RegularFileStream.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

InputAdmission::Demuxer InputAdmission::chooseDemuxer (AVIOContext& io, const InputFormatTable::Entry* byName)
{
    // What the content is, judged by the content alone: no file name is
    // given to the probe.
    const AVInputFormat* probed = nullptr;

    if (av_probe_input_buffer2 (&io, &probed, "", nullptr, 0, 0) < 0)
        probed = nullptr;

    Demuxer demuxer;

    if (probed != nullptr)
    {
        // A playlist, a subtitle, an image or text is found as such, and
        // never read.
        demuxer.container = InputFormatTable::findContainer (probed->name);
        demuxer.format = demuxer.container != nullptr ? probed : nullptr;
        demuxer.status = demuxer.container != nullptr ? DecodeStatus::ok : DecodeStatus::notAudioFormat;
        return demuxer;
    }

    // Probing can miss what the name says (an MP3 behind a tag larger than
    // it looks at); the named container then has a try.
    if (byName != nullptr && ! byName->demuxers.empty())
        demuxer.format = av_find_input_format (byName->demuxers.front());

    if (demuxer.format != nullptr)
        demuxer.container = InputFormatTable::findContainer (demuxer.format->name);

    if (demuxer.container == nullptr)
    {
        demuxer.format = nullptr;
        demuxer.status = DecodeStatus::notAudioFormat;
    }

    demuxer.byExtensionOnly = demuxer.format != nullptr;
    return demuxer;
}

DecodeStatus InputAdmission::whenOpenFails (int error, bool byExtensionOnly, const juce::File& file, const InputFormatTable::Entry* byName)
{
    if (! byExtensionOnly || error == AVERROR_EOF)
        return DecodeStatus::damaged;

    char start[8] = {};
    auto stream = RegularFileStream::open (file).stream;
    const auto numRead = stream != nullptr ? stream->read (start, (int) sizeof (start)) : 0;
    const bool looksLikeIt = byName != nullptr && numRead > 0 && InputFormatTable::startsWithSignature (*byName, start, (size_t) numRead);
    return looksLikeIt ? DecodeStatus::damaged : DecodeStatus::notAudioFormat;
}

const char* InputAdmission::getDecoderWhitelist()
{
    static const std::string names = []
    {
        std::string list;
        void* position = nullptr;

        while (const auto* codec = av_codec_iterate (&position))
            if (av_codec_is_decoder (codec) != 0 && codec->type == AVMEDIA_TYPE_AUDIO)
                list.append (list.empty() ? "" : ",").append (codec->name);

        return list;
    }();

    return names.c_str();
}

int InputAdmission::chooseAudioStream (AVFormatContext& container)
{
    // FFmpeg's own order (av_find_best_stream): the default disposition
    // first, a stream for the hearing or visually impaired last; the first
    // of equals. av_find_best_stream itself passes over a stream whose rate
    // and channels only its first frame tells (FLAC, MPEG-TS, ADTS), which
    // here is decoded to learn them.
    int best = AVERROR_STREAM_NOT_FOUND, bestRank = -1;

    for (unsigned int i = 0; i < container.nb_streams; ++i)
    {
        const auto& stream = *container.streams[i];

        if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;

        if (avcodec_find_decoder (stream.codecpar->codec_id) == nullptr)
        {
            if (best < 0)
                best = AVERROR_DECODER_NOT_FOUND;

            continue;
        }

        const auto rank = ((stream.disposition & (AV_DISPOSITION_HEARING_IMPAIRED | AV_DISPOSITION_VISUAL_IMPAIRED)) == 0 ? 1 : 0)
                          + ((stream.disposition & AV_DISPOSITION_DEFAULT) != 0 ? 1 : 0);

        if (rank > bestRank)
        {
            best = (int) i;
            bestRank = rank;
        }
    }

    return best;
}
