/*
 * Turns an FFmpeg channel layout into the speaker list that ChannelMixer takes, one entry for each
 * channel. fromLayout() settles on a layout that names its channels, asks FFmpeg for the channel
 * at each index and passes it to getSpeaker(), which folds FFmpeg's many positions into the
 * mixer's few. It keeps no state between calls.
 */
#include "SpeakerMap.h"

extern "C"
{
#include <libavutil/channel_layout.h>
}

namespace
{
ChannelMixer::Speaker getSpeaker (AVChannel channel)
{
    using Speaker = ChannelMixer::Speaker;

    switch (channel)
    {
        // The pair just off centre counts as front, so the mixer gives it full weight rather than
        // the -3 dB of the other side speakers.
        case AV_CHAN_FRONT_LEFT:
        case AV_CHAN_FRONT_LEFT_OF_CENTER:
            return Speaker::frontLeft;
        case AV_CHAN_FRONT_RIGHT:
        case AV_CHAN_FRONT_RIGHT_OF_CENTER:
            return Speaker::frontRight;
        case AV_CHAN_FRONT_CENTER:
            return Speaker::frontCentre;
        case AV_CHAN_LOW_FREQUENCY:
        case AV_CHAN_LOW_FREQUENCY_2:
            return Speaker::lowFrequency;
        case AV_CHAN_BACK_LEFT:
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_WIDE_LEFT:
        case AV_CHAN_SURROUND_DIRECT_LEFT:
        case AV_CHAN_TOP_FRONT_LEFT:
        case AV_CHAN_TOP_BACK_LEFT:
        case AV_CHAN_TOP_SIDE_LEFT:
        case AV_CHAN_BOTTOM_FRONT_LEFT:
        case AV_CHAN_STEREO_LEFT:
            return Speaker::left;
        case AV_CHAN_BACK_RIGHT:
        case AV_CHAN_SIDE_RIGHT:
        case AV_CHAN_WIDE_RIGHT:
        case AV_CHAN_SURROUND_DIRECT_RIGHT:
        case AV_CHAN_TOP_FRONT_RIGHT:
        case AV_CHAN_TOP_BACK_RIGHT:
        case AV_CHAN_TOP_SIDE_RIGHT:
        case AV_CHAN_BOTTOM_FRONT_RIGHT:
        case AV_CHAN_STEREO_RIGHT:
            return Speaker::right;
        case AV_CHAN_BACK_CENTER:
        case AV_CHAN_TOP_CENTER:
        case AV_CHAN_TOP_FRONT_CENTER:
        case AV_CHAN_TOP_BACK_CENTER:
        case AV_CHAN_BOTTOM_FRONT_CENTER:
            return Speaker::centre;
        default:
            return Speaker::unknown;
    }
}

} // namespace

std::vector<ChannelMixer::Speaker> SpeakerMap::fromLayout (const AVChannelLayout& layout)
{
    // For a count without a usual layout the order stays unspecified, FFmpeg names no channel, and
    // each entry becomes unknown.
    AVChannelLayout known {};

    // Without an order of its own, a stream has the usual one for its count.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default (&known, layout.nb_channels);
    else
        av_channel_layout_copy (&known, &layout);

    std::vector<ChannelMixer::Speaker> speakers;

    // Entry ch must describe channel ch of the audio: 5.1 gives frontLeft, frontRight,
    // frontCentre, lowFrequency, left, right.
    for (int ch = 0; ch < layout.nb_channels; ++ch)
        speakers.push_back (getSpeaker (av_channel_layout_channel_from_index (&known, (unsigned int) ch)));

    // A copied custom layout owns an allocated channel map, which is freed here once the loop has
    // read it.
    av_channel_layout_uninit (&known);
    return speakers;
}
