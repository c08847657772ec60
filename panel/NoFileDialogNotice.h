#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a file dialog shows on Linux when neither zenity nor kdialog can
    be run. JUCE's own chooser is no stand-in there: it lists folders
    through JUCE's directory walk, which takes every name for UTF-8 text,
    and a name in Latin-1 is enough to make that walk write past its buffer.

    Message thread only. */
class NoFileDialogNotice
{
public:
    /** Shows the notice over `parent`, without blocking. */
    static void show (juce::Component& parent);
};
