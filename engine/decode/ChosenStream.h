#pragma once

#include <juce_core/juce_core.h>

/** Which of a file's audio streams is decoded, told only where the file
    holds several, so that the log can say which was taken. */
struct ChosenStream
{
    int index = -1; // the stream's index in the file; -1 where it is the file's only audio stream
    juce::String language; // its language tag, where it has one that is a plain code ("eng", "pt-BR")

    bool isTold() const noexcept { return index >= 0; }
};
