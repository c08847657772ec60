#include "FlacFrameReader.h"

#include "FlacFrameCrc.h"

#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace
{
// Read up to a megabyte at a time, beyond the longest frame kept for the
// next, but no further than the stretch needs.
constexpr std::size_t readAhead = 1 << 20;

// Headers that parse but turn out to begin no frame, tried before a
// stretch is given up: in real data one is rare (about one in 16 MiB), and
// each costs a search as long as the longest frame.
constexpr int maxFalseStarts = 8;
} // namespace

FlacFrameReader::FlacFrameReader (const juce::File& file, juce::int64 start, std::size_t maxBytes, std::size_t minBytes)
    : stream (RegularFileStream::open (file).stream),
      framesStart (start),
      fileEnd (stream != nullptr ? stream->getTotalLength() : 0),
      maxFrameBytes (maxBytes),
      minFrameBytes (juce::jmin (minBytes, maxBytes)),
      capacity (maxBytes + FlacFrameHeader::maxLength + readAhead)
{
    failed = stream == nullptr;
}

FlacFrameReader::~FlacFrameReader()
{
    av_buffer_unref (&buffer);
}

const std::uint8_t* FlacFrameReader::at (juce::int64 position) const noexcept
{
    return buffer->data + (position - bufferStart);
}

bool FlacFrameReader::fill (juce::int64 upTo)
{
    upTo = juce::jmin (upTo, fileEnd);
    const bool holdsFrameStart = buffer != nullptr && frameStart >= bufferStart && frameStart <= bufferEnd;

    if (holdsFrameStart && upTo <= bufferEnd)
        return true;

    if (failed || upTo - frameStart > (juce::int64) capacity)
        return false;

    // Keep what is there from the current frame on, at the start of a
    // buffer no packet still refers to.
    const auto kept = holdsFrameStart ? (size_t) (bufferEnd - frameStart) : 0;

    if (buffer != nullptr && av_buffer_is_writable (buffer) != 0)
    {
        if (kept > 0)
            std::memmove (buffer->data, at (frameStart), kept);
    }
    else
    {
        auto* fresh = av_buffer_alloc (capacity + AV_INPUT_BUFFER_PADDING_SIZE);

        if (fresh == nullptr)
            return failed = true, false;

        if (kept > 0)
            std::memcpy (fresh->data, at (frameStart), kept);

        av_buffer_unref (&buffer);
        buffer = fresh;
    }

    bufferStart = frameStart;
    bufferEnd = frameStart + (juce::int64) kept;

    // A stretch needs its own bytes and the end of its last frame; reading
    // further would read the next thread's stretches too.
    const auto needed = stretchEnd < fileEnd ? stretchEnd + (juce::int64) (maxFrameBytes + FlacFrameHeader::maxLength) : fileEnd;
    const auto readTo = juce::jmin (fileEnd, juce::jmax (upTo, needed));
    const auto wanted = (int) juce::jmin ((juce::int64) capacity - (juce::int64) kept, readTo - bufferEnd);

    // A file that reads short of the length it had is read no further.
    if (wanted > 0 && (! stream->setPosition (bufferEnd) || stream->read (buffer->data + kept, wanted) != wanted))
        return failed = true, false;

    bufferEnd += wanted;
    std::memset (buffer->data + (bufferEnd - bufferStart), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return upTo <= bufferEnd;
}

FlacFrameReader::Search FlacFrameReader::searchEnd (juce::int64 searchFrom, juce::int64 limit)
{
    while (searchFrom < limit)
    {
        if (searchFrom >= bufferEnd && ! fill (searchFrom + 1))
            return Search::unverified;

        const auto searchEnd = juce::jmin (limit, bufferEnd);
        const auto* found = static_cast<const std::uint8_t*> (std::memchr (at (searchFrom), 0xff, (size_t) (searchEnd - searchFrom)));

        if (found == nullptr)
        {
            searchFrom = searchEnd;
            continue;
        }

        const auto candidate = bufferStart + (found - buffer->data);

        if (! fill (candidate + (juce::int64) FlacFrameHeader::maxLength) && failed)
            return Search::unverified;

        FlacFrameHeader following;

        // The first header that follows this one by number ends the frame,
        // or the frame is damaged.
        if (FlacFrameHeader::parse (at (candidate), (size_t) (bufferEnd - candidate), following) && header.isFollowedBy (following))
        {
            if (FlacFrameCrc::compute (at (frameStart), (size_t) (candidate - frameStart)) != 0)
                return Search::unverified;

            frameEnd = candidate;
            nextHeader = following;
            return Search::found;
        }

        searchFrom = candidate + 1;
    }

    return Search::notFound;
}

bool FlacFrameReader::holdsHeader (juce::int64 from, juce::int64 to) const noexcept
{
    // The bytes are in the buffer, as the caller has filled it to `to`.
    for (auto position = from; position < to;)
    {
        const auto* found = static_cast<const std::uint8_t*> (std::memchr (at (position), 0xff, (size_t) (to - position)));

        if (found == nullptr)
            return false;

        const auto candidate = bufferStart + (found - buffer->data);
        FlacFrameHeader any;

        if (FlacFrameHeader::parse (found, (size_t) (bufferEnd - candidate), any))
            return true;

        position = candidate + 1;
    }

    return false;
}

FlacFrameReader::Result FlacFrameReader::findEnd()
{
    uncheckedEnd = false;

    // The frame ends where the next one's header begins, and its CRC-16 is
    // 0 there; a header elsewhere is a coincidence in the data.
    const auto limit = juce::jmin (fileEnd, frameStart + (juce::int64) maxFrameBytes);
    const auto afterHeader = frameStart + (juce::int64) header.length;

    // Most of a frame need not be searched: no frame but the last is shorter
    // than the stream's shortest. Where the stream says wrong, or this is
    // the last frame, the whole frame is searched after all.
    if (const auto hinted = frameStart + (juce::int64) minFrameBytes; hinted > afterHeader)
        if (searchEnd (hinted, limit) == Search::found)
            return Result::frame;

    if (const auto search = searchEnd (afterHeader, limit); search != Search::notFound)
        return search == Search::found ? Result::frame : Result::unverified;

    // The last frame runs to the end of the file.
    if (limit != fileEnd || ! fill (fileEnd))
        return Result::unverified;

    // Decoding whole, FFmpeg's parser may cut another packet at a header in
    // there, and an error after the declared length is no damage only in
    // the stream's last packet: only the usual way can tell.
    if (holdsHeader (afterHeader, fileEnd))
        return Result::unverified;

    // Bytes after it (a tag) leave its CRC for the decoder to check, over
    // the bytes that decoding finds the frame takes.
    uncheckedEnd = FlacFrameCrc::compute (at (frameStart), (size_t) (fileEnd - frameStart)) != 0;
    frameEnd = fileEnd;
    nextHeader = {};
    return Result::frame;
}

FlacFrameReader::Result FlacFrameReader::start (juce::int64 from, juce::int64 to)
{
    stretchEnd = to;
    haveFrame = false;
    firstFrameStart = -1;

    if (failed)
        return Result::unverified;

    int falseStarts = 0;

    // The frames start right at the start; in the middle of the stream, the
    // first frame is the first header from there on that turns out to
    // begin one.
    const bool mustBeHere = from == framesStart;
    const auto scanEnd = juce::jmin (to, fileEnd);

    for (auto candidate = from; candidate < scanEnd;)
    {
        frameStart = candidate;

        if (! fill (candidate + 1))
            return Result::unverified;

        const auto searchEnd = juce::jmin (scanEnd, bufferEnd);
        const auto* found = static_cast<const std::uint8_t*> (std::memchr (at (candidate), 0xff, (size_t) (searchEnd - candidate)));

        if (found == nullptr)
        {
            if (mustBeHere)
                return Result::unverified;

            candidate = searchEnd;
            continue;
        }

        candidate = bufferStart + (found - buffer->data);
        frameStart = candidate;

        if ((mustBeHere && candidate != from) || (! fill (candidate + (juce::int64) FlacFrameHeader::maxLength) && failed))
            return Result::unverified;

        if (FlacFrameHeader::parse (at (candidate), (size_t) (bufferEnd - candidate), header))
        {
            const auto result = findEnd();

            if (result == Result::frame)
            {
                haveFrame = true;
                firstFrameStart = candidate;
                return result;
            }

            if (failed || ++falseStarts == maxFalseStarts)
                return Result::unverified;
        }

        if (mustBeHere)
            return Result::unverified;

        ++candidate;
    }

    if (mustBeHere)
        return Result::unverified;

    frameEnd = fileEnd; // nothing begins in the stretch
    return Result::end;
}

FlacFrameReader::Result FlacFrameReader::next (AVPacket& packet)
{
    if (! haveFrame)
    {
        if (frameEnd >= stretchEnd || frameEnd >= fileEnd)
            return Result::end;

        frameStart = frameEnd;
        header = nextHeader;

        if (const auto result = findEnd(); result != Result::frame)
            return result;
    }

    haveFrame = false;
    av_packet_unref (&packet);
    packet.buf = av_buffer_ref (buffer);

    if (packet.buf == nullptr)
        return Result::unverified;

    packet.data = buffer->data + (frameStart - bufferStart);
    packet.size = (int) (frameEnd - frameStart);
    return Result::frame;
}
