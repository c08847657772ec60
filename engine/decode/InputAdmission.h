#pragma once

#include "DecodeStatus.h"
#include "InputFormatTable.h"

struct AVCodecParameters;
struct AVInputFormat;
struct AVIOContext;

/** Which container and codec an input may be read as: the content probed,
    then held against what its extension names in InputFormatTable. A file
    is read only as a container its extension may hold, so a renamed file
    gets its own reason instead of a guess.

    Pure functions but for reading the input: callable from any thread. */
class InputAdmission
{
public:
    struct Demuxer
    {
        const AVInputFormat* format = nullptr; // nullptr: refused, for `status`
        bool byExtensionOnly = false; // probing found nothing known; the extension's container has a try
        DecodeStatus status = DecodeStatus::ok;
    };

    /** Probes the content through `io` and picks the demuxer. */
    static Demuxer chooseDemuxer (AVIOContext& io, const InputFormatTable::Entry& entry);

    /** Why the container did not open (an FFmpeg error): a header that runs
        out of file is one cut short; a file only its extension opened, which
        does not start as that container's files do, is not audio. */
    static DecodeStatus whenOpenFails (int error, bool byExtensionOnly, const juce::File& file, const InputFormatTable::Entry& entry);

    /** ok, or why the stream's codec is refused. */
    static DecodeStatus checkCodec (const AVCodecParameters& parameters, const InputFormatTable::Entry& entry, bool byExtensionOnly);
};
