/*
 * Gets a cover picture either from the pictures FFmpeg has attached to a container's streams or
 * from a byte range of the input. Both ways judge the kind by the leading bytes, not a declared
 * type. Empty bytes in the result mean no cover, and tooLarge tells an oversized one from none.
 */
#include "InputCover.h"

#include <cstring>

extern "C"
{
#include <libavformat/avformat.h>
}

namespace
{
// What an output's ID3 tag can name (Id3Chunk): pictures of other kinds
// are left out.
bool isJpegOrPng (const uint8_t* bytes, int size) noexcept
{
    return (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
           || (size >= 8 && std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8) == 0);
}
} // namespace

InputCover::Found InputCover::read (const AVFormatContext& container)
{
    const AVStream* chosen = nullptr;

    for (unsigned i = 0; i < container.nb_streams; ++i)
    {
        const auto* stream = container.streams[i];
        const auto& picture = stream->attached_pic;

        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0 || picture.data == nullptr || picture.size <= 0
            || ! isJpegOrPng (picture.data, picture.size))
            continue;

        // FFmpeg names an ID3 or FLAC picture's type in its comment.
        const auto* kind = av_dict_get (stream->metadata, "comment", nullptr, 0);
        const bool front = kind != nullptr && std::strcmp (kind->value, "Cover (front)") == 0;

        // The first usable picture stands until a front cover replaces it: of back, front, back,
        // the second is taken.
        if (chosen == nullptr || front)
            chosen = stream;

        if (front)
            break;
    }

    Found found;

    if (chosen == nullptr)
        return found;

    const auto& picture = chosen->attached_pic;

    // Checked after the choice, so an oversized front cover is not replaced by a smaller picture.
    if ((std::size_t) picture.size > maxBytes)
        found.tooLarge = true;
    else
        found.bytes.append (picture.data, (std::size_t) picture.size);

    return found;
}

InputCover::Found InputCover::readAt (juce::InputStream& stream, juce::int64 at, juce::int64 size)
{
    Found found;

    // Tested before allocating; it also keeps size within int for the casts below.
    if (size > (juce::int64) maxBytes)
    {
        found.tooLarge = true;
        return found;
    }

    if (size <= 0 || at < 0 || at + size > stream.getTotalLength() || ! stream.setPosition (at))
        return found;

    juce::MemoryBlock bytes ((size_t) size);

    // A short read leaves the result empty.
    if (stream.read (bytes.getData(), (int) size) == (int) size && isJpegOrPng (static_cast<const uint8_t*> (bytes.getData()), (int) size))
        found.bytes = std::move (bytes);

    return found;
}
