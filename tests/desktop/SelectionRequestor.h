#pragma once

#include <juce_core/juce_core.h>

/** A requestor of an X selection that behaves as the reader never does:
    one that asks what targets there are, one that takes an INCR
    announcement and then never deletes it, one that vanishes mid-transfer.

    Xlib stays in the .cpp: its macros (None, Bool, Status) break GoogleTest. */
class SelectionRequestor
{
public:
    /** The names of the TARGETS the owner lists; empty if it gave none. */
    static juce::StringArray targetsOf (const juce::String& selection);

    /** The property type the owner answers a target with ("INCR" for a
        text in pieces); empty if it refused or did not answer. With
        `holdMs`, the announcement is left undeleted that long before the
        window goes; with `vanish`, the window goes at once. */
    static juce::String requestAndAbandon (const juce::String& selection, const juce::String& target, int holdMs);
};
