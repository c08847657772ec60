#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VBlankFallback;

/** The application object: the light look, the interface language and the
    one main window. Everything here runs on the message thread. */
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

private:
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<VBlankFallback> vblankFallback;
    std::unique_ptr<MainWindow> mainWindow;
};
