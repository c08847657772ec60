#include "PacketStretches.h"

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace
{
// Enough packets to hold MP3's bit reservoir several times over and the
// frame it overlaps with, however short the frames.
constexpr size_t minPreRollBytes = 2048, minPreRoll = 4, maxPreRoll = 64;

// Longer than the packets decoded before a stretch.
constexpr juce::int64 minStretchPackets = 80;
} // namespace

std::unique_ptr<PacketStretches> PacketStretches::forStream (const FfmpegDecoder& first, int chunkFrames, const std::function<std::unique_ptr<FfmpegDecoder>()>& openAnother)
{
    const auto perPacket = (juce::int64) juce::jmax (1, first.getFramesPerPacket());
    const auto packetsPerStretch = juce::jmax (minStretchPackets, 2 * chunkFrames / perPacket);

    // A demuxer of its own, where opening left the first decoder.
    auto demuxer = openAnother();

    if (demuxer == nullptr || demuxer->open() != FfmpegDecoder::Status::ok || demuxer->getPacketsRead() != first.getPacketsRead())
        demuxer.reset();

    return std::make_unique<PacketStretches> (std::move (demuxer), packetsPerStretch);
}

bool PacketStretches::start (FfmpegDecoder& decoder, juce::int64 index, bool& endsStream)
{
    auto stretch = take (index);

    if (stretch.failed)
        return false;

    // A length declared far beyond what the file holds must not cost a
    // hand-over for every stretch it would have.
    endsStream = stretch.endsStream;
    decoder.startPacketRange (std::move (stretch.preRoll), std::move (stretch.packets), index == 0, stretch.endsStream);
    return true;
}

PacketStretches::PacketStretches (std::unique_ptr<FfmpegDecoder> source, juce::int64 perStretch)
    : demuxer (std::move (source)),
      packetsPerStretch (perStretch)
{
    failed = demuxer == nullptr;
}

void PacketStretches::readNextStretch()
{
    Stretch stretch;
    stretch.preRoll = std::move (nextPreRoll);
    nextPreRoll.clear();

    const auto end = (nextStretch + 1) * packetsPerStretch;

    while (! failed && ! ended && demuxer->getPacketsRead() < end)
    {
        FfmpegDecoder::PacketPtr packet (av_packet_alloc());
        const auto result = packet != nullptr ? demuxer->readStreamPacket (*packet) : AVERROR (ENOMEM);

        if (result == AVERROR_EOF)
        {
            ended = true;
            break;
        }

        if (result < 0)
            failed = true;
        else
            stretch.packets.push_back (std::move (packet));
    }

    // The next stretch's pre-roll: copies of the last packets of this one,
    // with data of their own, since another thread decodes them.
    const auto& packets = stretch.packets;
    auto from = packets.size();

    for (size_t bytes = 0; from > 0 && packets.size() - from < maxPreRoll && (packets.size() - from < minPreRoll || bytes < minPreRollBytes);)
        bytes += (size_t) packets[--from]->size;

    for (auto i = from; i < packets.size(); ++i)
    {
        FfmpegDecoder::PacketPtr copy (av_packet_clone (packets[i].get()));
        failed = failed || copy == nullptr || av_packet_make_writable (copy.get()) < 0;
        nextPreRoll.push_back (std::move (copy));
    }

    stretch.failed = failed;
    stretch.endsStream = ended;
    ready.emplace (nextStretch++, std::move (stretch));
}

PacketStretches::Stretch PacketStretches::take (juce::int64 index)
{
    const std::lock_guard<std::mutex> guard (lock);

    while (nextStretch <= index)
        readNextStretch();

    Stretch stretch;
    stretch.failed = true;

    if (const auto found = ready.find (index); found != ready.end())
    {
        stretch = std::move (found->second);
        ready.erase (found);
    }

    return stretch;
}
