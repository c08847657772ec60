#include "ClipboardText.h"

#include "X11ClipboardOwner.h"

#include <juce_gui_basics/juce_gui_basics.h>

void ClipboardText::copy (const juce::String& text)
{
#if JUCE_LINUX || JUCE_BSD
    // One owner for the program's life: it serves the last copy until
    // another program takes the clipboard.
    static X11ClipboardOwner owner;

    if (owner.take (text))
        return;
#endif

    juce::SystemClipboard::copyTextToClipboard (text);
}
