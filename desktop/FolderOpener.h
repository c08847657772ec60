#pragma once

#include <juce_core/juce_core.h>

/** Shows a folder in the desktop's file manager. On Linux the first of
    xdg-open, `gio open` or a file manager that is found in PATH is started
    from an argument vector through ProcessRunner, never through a shell: a
    folder's name is never read as a command. On Windows, the shell's own
    open (no command line). Nothing is waited for.

    Message thread only. */
class FolderOpener
{
public:
    enum class Outcome
    {
        started,
        notAFolder,
        noProgram ///< none of the programs is installed, or none would start
    };

    static Outcome open (const juce::File& folder);

    /** The argument vectors tried for `folder`, in order, with the
        programs found in PATH now (their absolute paths). */
    static juce::Array<juce::StringArray> commandsFor (const juce::File& folder);
};
