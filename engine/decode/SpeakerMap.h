#pragma once

#include "ChannelMixer.h"

#include <vector>

struct AVChannelLayout;

/** Which speaker each channel of an FFmpeg channel layout feeds, as the
    mixer knows them; a layout without an order of its own has the usual
    one for its count.

    Pure function: callable from any thread. */
class SpeakerMap
{
public:
    static std::vector<ChannelMixer::Speaker> fromLayout (const AVChannelLayout& layout);
};
