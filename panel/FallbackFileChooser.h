#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** What the three file dialogs (Add, the output folder, Save log) show
    when no dialog program can be run: on Windows the system's dialog,
    through JUCE's chooser; on Linux NoFileDialogNotice, since JUCE's own
    chooser is no stand-in there. One at a time: the system's is modal.

    Message thread only. */
class FallbackFileChooser
{
public:
    /** The files chosen, never empty. */
    using Chosen = std::function<void (const juce::Array<juce::File>& files)>;

    bool isOpen() const noexcept { return open; }

    /** Opens the chooser over `parent` with JUCE's `flags` (open or save,
        files or folders); `onChosen` is called only when something was
        chosen. Does nothing while one is open. */
    void launch (juce::Component& parent,
                 const juce::String& title,
                 const juce::File& start,
                 const juce::String& wildcards,
                 int flags,
                 Chosen onChosen);

private:
    std::unique_ptr<juce::FileChooser> chooser;
    bool open = false;
};
