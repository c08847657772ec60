// A JUCE window with nothing of ours in it: a DocumentWindow holding a
// TextEditor, titled "Minimal JUCE window". The repaint test types into it
// under Wine beside Sondrel.exe, which tells what JUCE and Wine do by
// themselves from what our program does. With --vblank-fallback it keeps a
// VBlankFallback, as Sondrel's window does.

#include "VBlankFallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MinimalWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Minimal JUCE window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        if (commandLine.contains ("--vblank-fallback"))
            fallback = std::make_unique<VBlankFallback>();

        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::lightgrey, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);

        auto* editor = new juce::TextEditor();
        editor->setMultiLine (true);
        editor->setReturnKeyStartsNewLine (true);
        editor->setSize (600, 300);
        window->setContentOwned (editor, true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        editor->grabKeyboardFocus();
    }

    // The test ends the process; the window's close button does nothing.
    void shutdown() override
    {
        window = nullptr;
        fallback = nullptr;
    }

private:
    std::unique_ptr<VBlankFallback> fallback;
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (MinimalWindowApp)
