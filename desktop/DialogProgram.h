#pragma once

#include "ProcessRunner.h"

#include <functional>
#include <juce_core/juce_core.h>

/** A file dialog run as a program of its own: zenity, else kdialog (on a
    KDE desktop kdialog, else zenity), found in PATH and started through ProcessRunner, its answer read from its exit
    code and output. While one runs, asking again brings its window forward
    instead of starting another. Which arguments each program gets, and what
    to do when neither can be run, is the caller's.

    Message thread only. */
class DialogProgram
{
public:
    /** The dialog programs to try; an empty path is one not installed. */
    struct Programs
    {
        juce::String zenity;
        juce::String kdialog;
        /** Tried before zenity: KDE's own dialog on a KDE desktop. */
        bool kdialogFirst = false;

        /** The ones found in PATH (none on Windows), kdialog first where
            $XDG_CURRENT_DESKTOP names KDE. */
        static Programs findInstalled();

        /** True if a value of XDG_CURRENT_DESKTOP (names separated by
            colons, "KDE" for Plasma) has KDE in it. */
        static bool isKdeDesktop (const juce::String& currentDesktop);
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

        /** The absolute paths it wrote, in order; never empty when chosen. */
        juce::StringArray paths;
    };

    /** The arguments for one program, given its path (arguments[0]). */
    using ArgumentBuilder = std::function<juce::StringArray (const juce::String& program)>;

    /** Called on the message thread once the program has ended. */
    using Answered = std::function<void (const Answer& answer)>;

    DialogProgram();
    ~DialogProgram();

    bool isRunning() const noexcept { return runner.isRunning(); }

    /** If a dialog program is running, brings it forward and returns true. */
    bool bringForwardIfRunning();

    /** Starts zenity, else kdialog (or the other way round, as `programs`
        says), with the arguments built for it; false
        if neither is installed or could be started (nothing was run). */
    bool start (const ArgumentBuilder& zenityArguments, const ArgumentBuilder& kdialogArguments, Answered onAnswer);

    /** Both programs write one absolute path per line and exit with 0 when
        something was chosen, 1 when the dialog was cancelled or closed;
        any other exit is a failure. */
    static Answer parseAnswer (int exitCode, const std::string& output);

    /** Which programs to try; by default those installed. */
    Programs programs = Programs::findInstalled();

    /** Brings the running dialog program's window forward (X11 by default). */
    std::function<void (int processId)> bringForward;

private:
    ProcessRunner runner;

    JUCE_DECLARE_NON_COPYABLE (DialogProgram)
};
