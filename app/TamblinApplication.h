#pragma once

#include "AppLookAndFeel.h"
#include "SettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InstanceChannel;
class VBlankFallback;

/** The application object: the light look, the interface language, the
    remembered settings and the one main window, which starts with the files
    and folders named on the command line. Everything here runs on the
    message thread. */
class TamblinApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    TamblinApplication();
    ~TamblinApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** The paths the command line names for the input list, as a file
        manager gives them ("Open with", a desktop entry's %F): absolute,
        relative to `workingFolder`, or file:// URIs. Options (a leading
        "-") are not paths. */
    static juce::StringArray pathsFromCommandLine (const juce::StringArray& arguments, const juce::File& workingFolder);

    /** Another start's arguments, as bytes and absolute, as text the input
        list keeps: each path that is not UTF-8 as the file URI of its bytes. */
    static juce::StringArray argumentsAsText (const std::vector<std::string>& arguments);

    /** The channel on which later starts hand over their arguments (Linux;
        on Windows JUCE's own), kept from before the application exists
        until it quits. */
    static void keepInstanceChannel (std::unique_ptr<InstanceChannel> channel);

    /** Quits, taking no more files from later starts: those start alone. */
    static void quitNow();

private:
    /** Adds another start's files to the window and brings it forward. */
    void openFromAnotherStart (const juce::StringArray& arguments);

    AppLookAndFeel lookAndFeel;
    std::unique_ptr<VBlankFallback> vblankFallback;
    SettingsFile settings { SettingsFile::getDefaultFile() };
    std::unique_ptr<MainWindow> mainWindow;
};
