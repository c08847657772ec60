#pragma once

#include <juce_core/juce_core.h>

/** How many columns of a terminal text takes, and text cut to fit: a line
    that wraps can no longer be drawn over in place. East Asian wide
    characters take two columns, combining marks and other zero-width
    characters none, the rest one.

    Pure functions: callable from any thread. */
class TerminalColumns
{
public:
    static int of (juce::juce_wchar character) noexcept;
    static int of (const juce::String& text) noexcept;

    /** The text, or as much of its start as fits in `columns` followed by
        "..."; never a character cut in two, never a combining mark parted
        from what it marks. */
    static juce::String cut (const juce::String& text, int columns);
};
