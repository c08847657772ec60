#pragma once

#include "DialogProgram.h"
#include "FallbackFileChooser.h"
#include "InputPaths.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Add buttons' dialog: several audio files at once, or one folder,
    starting in the folder the user was last in with it in this run, with a
    filter that ignores the case of extensions. Our own outputs among the
    files chosen are left out, as a folder's are.

    On Linux it runs zenity, else kdialog (both match patterns by case, so
    each letter of an extension is given as a bracket of both cases), through
    DialogProgram; with neither, or when the one started fails, a notice
    saying what to install (NoFileDialogNotice). On Windows it is the system's
    dialog through JUCE. While a dialog is open, opening one again brings it
    to the front instead of starting another.

    Message thread only. */
class AddFilesDialog
{
public:
    /** The files chosen, less our outputs, and how many outputs were left
        out; called even when all were. Each is a path, or the file URI of
        a path that is no UTF-8 text (as the input list takes it). */
    using FilesChosen = std::function<void (const juce::StringArray& paths, int outputsLeftOut)>;
    using FolderChosen = std::function<void (const juce::String& folder)>;

    /** `extensions` are without dots, in any case; `parent` is the
        component the JUCE chooser is shown over; `inputPaths` tells our
        outputs. */
    AddFilesDialog (juce::Component& parent,
                    const juce::StringArray& extensions,
                    const InputPaths& inputPaths,
                    FilesChosen onFilesChosen,
                    FolderChosen onFolderChosen = nullptr);
    ~AddFilesDialog();

    /** Opens the files dialog, or brings the open one forward. The title
        and the filter's name are shown as they are (already translated). */
    void open (const juce::String& title, const juce::String& filterName);

    /** Opens the folder dialog, or brings the open one forward. */
    void openFolder (const juce::String& title);

    /** True while a dialog is open. */
    bool isOpen() const noexcept;

    /** Where the next dialog starts: the folder of the last file chosen, or
        the one holding the last folder chosen, or its nearest existing
        parent; at first the music folder, or home. */
    juce::File getStartFolder() const;

    /** The folder of the last file chosen; none before the first choice
        unless set, as from the settings of an earlier run. A relative path
        is none. */
    juce::File getLastFolder() const { return lastFolder; }
    void setLastFolder (const juce::String& path);

    /** The zenity or kdialog run, and how its window is brought forward. */
    DialogProgram program;

    //==============================================================================
    /** "*.[wW][aA][vV]", "*.[mM][pP]3", ... one for each extension: a
        pattern that matches every mix of case where patterns match by case. */
    static juce::StringArray caseBlindPatterns (const juce::StringArray& extensions);

    /** "*.wav;*.flac;..." for JUCE's chooser, whose filter ignores case by
        itself (and brackets are no wildcards to it). */
    static juce::String juceChooserWildcards (const juce::StringArray& extensions);

    static juce::StringArray zenityArguments (const juce::String& program,
                                              const juce::String& title,
                                              const juce::String& filterName,
                                              const juce::File& startFolder,
                                              const juce::StringArray& extensions);

    static juce::StringArray kdialogArguments (const juce::String& program,
                                               const juce::String& title,
                                               const juce::String& filterName,
                                               const juce::File& startFolder,
                                               const juce::StringArray& extensions);

    static juce::StringArray zenityFolderArguments (const juce::String& program,
                                                    const juce::String& title,
                                                    const juce::File& startFolder);

    static juce::StringArray kdialogFolderArguments (const juce::String& program,
                                                     const juce::String& title,
                                                     const juce::File& startFolder);

    /** Removes the files named as our outputs; returns how many it removed. */
    static int leaveOutOutputs (juce::Array<juce::File>& files, const InputPaths& inputPaths);

private:
    enum class Mode
    {
        files,
        folder
    };

    void start (Mode mode, const juce::String& title, const juce::String& filterName);
    void openJuceChooser (Mode mode, const juce::String& title, const juce::File& startFolder);
    void deliver (Mode mode, const juce::StringArray& paths);

    juce::Component& parent;
    juce::StringArray extensions;
    const InputPaths inputPaths;
    FilesChosen onFilesChosen;
    FolderChosen onFolderChosen;
    FallbackFileChooser fallback;
    juce::File lastFolder;

    JUCE_DECLARE_NON_COPYABLE (AddFilesDialog)
};
