#include "FfmpegFileInput.h"

extern "C"
{
#include <libavformat/avformat.h>
}

namespace
{
constexpr int ioBufferSize = 1 << 16;

// A demuxer that would open another file (a playlist entry, an MP4 data
// reference) gets nothing: only the file we were given is read.
int refuseNestedOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR (EPERM);
}
} // namespace

int FfmpegFileInput::read (void* opaque, uint8_t* buffer, int size)
{
    auto& input = *static_cast<FfmpegFileInput*> (opaque);
    auto& stream = *input.stream;
    const auto start = stream.getPosition();
    const auto numRead = stream.read (buffer, (int) juce::jlimit ((juce::int64) 0, (juce::int64) size, input.getEnd() - start));

    // A failed read is not the end of the file: where no length is
    // declared, it would pass for one.
    if (numRead < 0 || stream.hasFailed())
        return AVERROR (EIO);

    for (const auto& [at, bytes] : input.shown)
        for (juce::int64 i = juce::jmax (at, start); i < juce::jmin (at + (juce::int64) bytes.size(), start + numRead); ++i)
            buffer[i - start] = (uint8_t) bytes[(size_t) (i - at)];

    return numRead > 0 ? numRead : AVERROR_EOF;
}

// FFmpeg's offsets are the file's less the bytes it is not shown.
int64_t FfmpegFileInput::seek (void* opaque, int64_t offset, int whence)
{
    auto& input = *static_cast<FfmpegFileInput*> (opaque);
    auto& stream = *input.stream;
    const auto skipped = input.skipped;

    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE:
            return input.getEnd() - skipped;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += stream.getPosition() - skipped;
            break;
        case SEEK_END:
            offset += input.getEnd() - skipped;
            break;
        default:
            return AVERROR (EINVAL);
    }

    return offset >= 0 && stream.setPosition (offset + skipped) ? offset : AVERROR (EIO);
}

FfmpegFileInput::FfmpegFileInput (const juce::File& fileToRead)
    : file (fileToRead)
{
}

FfmpegFileInput::~FfmpegFileInput()
{
    // A custom I/O context stays ours, and so does its (perhaps
    // reallocated) buffer.
    if (io != nullptr)
        av_freep (&io->buffer);

    avio_context_free (&io);
}

bool FfmpegFileInput::open()
{
    stream = RegularFileStream::open (file).stream;

    if (stream == nullptr || ! stream->setPosition (skipped))
        return false;

    auto* buffer = static_cast<uint8_t*> (av_malloc (ioBufferSize));

    if (buffer == nullptr)
        return false;

    io = avio_alloc_context (buffer, ioBufferSize, 0, this, read, nullptr, seek);

    if (io == nullptr)
    {
        av_free (buffer);
        return false;
    }

    return true;
}

juce::int64 FfmpegFileInput::getEnd() const
{
    const auto total = getTotalLength();
    return limit >= 0 ? juce::jmin (limit, total) : total;
}

juce::int64 FfmpegFileInput::getTotalLength() const
{
    if (stream == nullptr)
        return -1;

    const auto length = stream->getTotalLength();
    return end >= 0 && length >= 0 ? juce::jmin (end, length) : length;
}

void FfmpegFileInput::attachTo (AVFormatContext& container) const
{
    container.pb = io;
    container.flags |= AVFMT_FLAG_CUSTOM_IO;
    container.io_open = refuseNestedOpen;
}
