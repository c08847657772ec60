// panel/EntryMark.h
#pragma once

#include <juce_core/juce_core.h>

/** What the input list shows in its gutter for one of its lines. */
struct EntryMark
{
    enum class State
    {
        none,
        waiting,
        converting,
        written,
        alreadyThere,
        notConverted,
        stopped
    };

    State state = State::none;
    float share = 0.0f;  // of a converting line, 0 to 1
    juce::String reason; // of a line not converted, shown on hover
};
