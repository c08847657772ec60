#pragma once

#include <juce_core/juce_core.h>

/** The program's one way to put text on the clipboard. On X11 it goes
    through our own owner (X11ClipboardOwner), which hands out texts of any
    size; elsewhere (Windows), or without an X display, through JUCE.

    Message thread only. */
class ClipboardText
{
public:
    static void copy (const juce::String& text);
};
