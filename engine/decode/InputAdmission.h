#pragma once

#include "DecodeStatus.h"
#include "InputFormatTable.h"

struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;

/** What an input is read as: the container its content is, whatever its
    name, if it is one the program reads (InputFormatTable::findContainer),
    and which of its streams.

    Pure functions but for reading the input: callable from any thread. */
class InputAdmission
{
public:
    struct Demuxer
    {
        const AVInputFormat* format = nullptr; // nullptr: refused, for `status`
        const InputFormatTable::Container* container = nullptr; // the facts about `format`
        bool byExtensionOnly = false; // probing found nothing; the name's container has a try
        DecodeStatus status = DecodeStatus::ok;
    };

    /** Probes the content through `io` and picks the demuxer. `byName` is
        the table's entry for the file's name, or nullptr. */
    static Demuxer chooseDemuxer (AVIOContext& io, const InputFormatTable::Entry* byName);

    /** Why the container did not open (an FFmpeg error): a header that runs
        out of file is one cut short; a file only its extension opened, which
        does not start as that container's files do, is not audio. */
    static DecodeStatus whenOpenFails (int error, bool byExtensionOnly, const juce::File& file, const InputFormatTable::Entry* byName);

    /** The decoders FFmpeg may open for this input, as its
        `codec_whitelist` option: the audio decoders, so that looking for
        the streams of a container that only its packets reveal never
        decodes a picture. */
    static const char* getDecoderWhitelist();

    /** The index of the audio stream to decode: the one FFmpeg ranks best
        (the default disposition first) among those it has a decoder for;
        else a negative FFmpeg error (AVERROR_STREAM_NOT_FOUND: no audio
        stream, AVERROR_DECODER_NOT_FOUND: none this program decodes). An
        attached picture is a video stream, never taken. */
    static int chooseAudioStream (AVFormatContext& container);
};
