#pragma once

#include "ProcessRunner.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Add button's dialog: several audio files at once, starting in the
    folder of the last file chosen in this run, with a filter that ignores
    the case of extensions.

    On Linux it runs zenity, else kdialog (both match patterns by case, so
    each extension is given in lower and upper case), through ProcessRunner;
    with neither, or when the one started fails, JUCE's own chooser. On
    Windows it is the system's dialog through JUCE. While the dialog is open,
    opening it again brings it to the front instead of starting another.

    Message thread only. */
class AddFilesDialog
{
public:
    using FilesChosen = std::function<void (const juce::Array<juce::File>& files)>;

    /** The dialog programs to try; an empty path is one not installed. */
    struct Programs
    {
        juce::String zenity;
        juce::String kdialog;

        /** The ones found in PATH. */
        static Programs findInstalled();
    };

    /** What a dialog program's exit code and output mean. */
    struct Answer
    {
        enum class Kind
        {
            chosen,
            cancelled,
            failed
        };

        Kind kind = Kind::cancelled;
        juce::Array<juce::File> files;
    };

    /** `extensions` are without dots, in any case; `parent` is the
        component the JUCE chooser is shown over. */
    AddFilesDialog (juce::Component& parent, const juce::StringArray& extensions, FilesChosen onFilesChosen);
    ~AddFilesDialog();

    /** Opens the dialog, or brings the open one forward. The title and the
        filter's name are shown as they are (already translated). */
    void open (const juce::String& title, const juce::String& filterName);

    /** True while a dialog is open. */
    bool isOpen() const noexcept;

    /** Where the next dialog starts: the folder of the last file chosen, or
        its nearest existing parent; at first the music folder, or home. */
    juce::File getStartFolder() const;

    /** The folder of the last file chosen; none before the first choice
        unless set, as from the settings of an earlier run. A relative path
        is none. */
    juce::File getLastFolder() const { return lastFolder; }
    void setLastFolder (const juce::String& path);

    /** Which programs to try; by default those installed. */
    Programs programs = Programs::findInstalled();

    /** Brings the running dialog program's window forward (X11 by default). */
    std::function<void (int processId)> bringForward;

    //==============================================================================
    /** "*.wav", "*.WAV", ... for each extension, lower case first. */
    static juce::StringArray patternsInBothCases (const juce::StringArray& extensions);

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

    /** Both programs write one absolute path per line and exit with 0 when
        files were chosen, 1 when the dialog was cancelled or closed. */
    static Answer parseAnswer (int exitCode, const std::string& output);

private:
    void openJuceChooser (const juce::String& title, const juce::File& startFolder);
    void deliver (const juce::Array<juce::File>& files);

    juce::Component& parent;
    juce::StringArray extensions;
    FilesChosen onFilesChosen;
    ProcessRunner runner;
    std::unique_ptr<juce::FileChooser> juceChooser;
    bool juceChooserOpen = false;
    juce::File lastFolder;

    JUCE_DECLARE_NON_COPYABLE (AddFilesDialog)
};
