#include "InputAdmission.h"

#include "RegularFileStream.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

InputAdmission::Demuxer InputAdmission::chooseDemuxer (AVIOContext& io, const InputFormatTable::Entry& entry)
{
    // What the content is, judged by the content alone.
    const AVInputFormat* probed = nullptr;

    if (av_probe_input_buffer2 (&io, &probed, "", nullptr, 0, 0) < 0)
        probed = nullptr;

    Demuxer demuxer;

    if (probed != nullptr && InputFormatTable::allowsContainer (entry, probed->name))
        demuxer.format = probed;
    else if (probed != nullptr && InputFormatTable::isKnownContainer (probed->name))
        demuxer.status = DecodeStatus::contentMismatch;
    else
    {
        // Probing can miss what the extension names (an MP3 behind a tag
        // larger than it looks at); the named container then has a try.
        demuxer.format = av_find_input_format (entry.demuxers.front());
        demuxer.byExtensionOnly = true;

        if (demuxer.format == nullptr)
            demuxer.status = DecodeStatus::notAudioFormat;
    }

    return demuxer;
}

DecodeStatus InputAdmission::whenOpenFails (int error, bool byExtensionOnly, const juce::File& file, const InputFormatTable::Entry& entry)
{
    if (! byExtensionOnly || error == AVERROR_EOF)
        return DecodeStatus::damaged;

    char start[8] = {};
    auto stream = RegularFileStream::open (file).stream;
    const auto numRead = stream != nullptr ? stream->read (start, (int) sizeof (start)) : 0;
    const bool looksLikeIt = numRead > 0 && InputFormatTable::startsWithSignature (entry, start, (size_t) numRead);
    return looksLikeIt ? DecodeStatus::damaged : DecodeStatus::notAudioFormat;
}

DecodeStatus InputAdmission::checkCodec (const AVCodecParameters& parameters, const InputFormatTable::Entry& entry, bool byExtensionOnly)
{
    if (! InputFormatTable::allowsCodec (entry, avcodec_get_name (parameters.codec_id)))
        return byExtensionOnly ? DecodeStatus::notAudioFormat : DecodeStatus::contentMismatch;

    return avcodec_find_decoder (parameters.codec_id) != nullptr ? DecodeStatus::ok : DecodeStatus::notAudioFormat;
}
