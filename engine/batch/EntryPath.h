#pragma once

#include <juce_core/juce_core.h>

/** The path a batch entry names, as someone typing it means it: "~/" (or
    "~\" on Windows) at the start stands for the home folder, on every
    system. Any other entry is its own path.

    Pure function: callable from any thread. */
class EntryPath
{
public:
    static juce::String resolve (const juce::String& entry);
};
