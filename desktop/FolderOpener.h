#pragma once

#include "ProcessRunner.h"

#include <juce_core/juce_core.h>

/** Shows a folder in the desktop's file manager: xdg-open through
    ProcessRunner on Linux (JUCE's way if that cannot start), the shell on
    Windows. Nothing is waited for.

    Message thread only. */
class FolderOpener
{
public:
    /** False if nothing could be started. */
    bool open (const juce::File& folder);

private:
    ProcessRunner runner;
};
