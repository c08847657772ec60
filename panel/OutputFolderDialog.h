#pragma once

#include "DialogProgram.h"
#include "FallbackFileChooser.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The dialog for the output folder: one existing folder.

    On Linux it runs zenity (--file-selection --directory), else kdialog
    (--getexistingdirectory), through DialogProgram; with neither, or when
    the one started fails, NoFileDialogNotice. On Windows it is the system's
    dialog through JUCE. While it is open, opening it again brings it to the
    front instead of starting another.

    Message thread only. */
class OutputFolderDialog
{
public:
    using FolderChosen = std::function<void (const juce::File& folder)>;

    /** `parent` is the component the JUCE chooser is shown over;
        `onFolderChosen` is not called when the dialog is cancelled. */
    OutputFolderDialog (juce::Component& parent, FolderChosen onFolderChosen);
    ~OutputFolderDialog();

    /** Opens the dialog in `startFolder` (or home, if it is none), or
        brings the open one forward. The title is shown as it is. */
    void open (const juce::String& title, const juce::File& startFolder);

    bool isOpen() const noexcept;

    /** The zenity or kdialog run, and how its window is brought forward. */
    DialogProgram program;

    static juce::StringArray zenityArguments (const juce::String& program, const juce::String& title, const juce::File& startFolder);
    static juce::StringArray kdialogArguments (const juce::String& program, const juce::String& title, const juce::File& startFolder);

private:
    void openJuceChooser (const juce::String& title, const juce::File& startFolder);

    juce::Component& parent;
    FolderChosen onFolderChosen;
    FallbackFileChooser fallback;

    JUCE_DECLARE_NON_COPYABLE (OutputFolderDialog)
};
