#pragma once

#include "DialogProgram.h"
#include "FallbackFileChooser.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The log's "Save log..." dialog: asks for one file to write, offering
    "sondrel-log.txt" in the home folder, and asks before replacing a file.

    On Linux it runs zenity, else kdialog, through DialogProgram; with
    neither, or when the one started fails, NoFileDialogNotice. On Windows
    it is the system's dialog through JUCE. Writing the file is the
    caller's, with writeAtomically().

    Message thread only. */
class LogSaveDialog
{
public:
    using FileChosen = std::function<void (const juce::File& file)>;

    /** The one file a dialog program's answer names. */
    struct Answer
    {
        using Kind = DialogProgram::Answer::Kind;

        Kind kind = Kind::cancelled;
        juce::File file;
    };

    LogSaveDialog (juce::Component& parent, FileChosen onFileChosen);
    ~LogSaveDialog();

    /** Opens the dialog, or brings the open one forward; the title is shown
        as it is (already translated). */
    void open (const juce::String& title);

    bool isOpen() const noexcept;

    /** The zenity or kdialog run, and how its window is brought forward. */
    DialogProgram program;

    //==============================================================================
    /** The file offered: sondrel-log.txt in the home folder. */
    static juce::File getDefaultFile();

    static juce::StringArray zenityArguments (const juce::String& program, const juce::String& title, const juce::File& file);
    static juce::StringArray kdialogArguments (const juce::String& program, const juce::String& title, const juce::File& file);

    /** The last path in the answer that names a file, not a folder; a
        choice with none is as if cancelled. */
    static Answer fileToWrite (const DialogProgram::Answer& answer);

    /** Writes the text as UTF-8 through AtomicFileWriter, so that `file`
        is either as it was or the whole new text; a failure names why and
        the path. */
    static juce::Result writeAtomically (const juce::File& file, const juce::String& text);

private:
    void openJuceChooser (const juce::String& title);

    juce::Component& parent;
    FileChosen onFileChosen;
    FallbackFileChooser fallback;

    JUCE_DECLARE_NON_COPYABLE (LogSaveDialog)
};
