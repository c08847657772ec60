#pragma once

#include "TamblinApplication.h"

/** The program's only top-level window; its content is the main panel.

    Beyond JUCE, it keeps the desktop informed: on X11 the title and the
    icons as the desktop's own properties, and, when a batch ends while the
    window is in the background, a request for the user's attention that is
    withdrawn once the window is active again. */
class TamblinApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name);
    ~MainWindow() override;

    void closeButtonPressed() override;

    /** Also keeps the desktop's copy of the title in step. */
    void setName (const juce::String& newName) override;

protected:
    void activeWindowStatusChanged() override;
    /** JUCE calls this, among other times, once it has made a new native
        window for this one. */
    void parentHierarchyChanged() override;
    void resized() override;

private:
    void describeNewNativeWindow();
    /** Keeps the panel's minimum size as the least the window may show:
        JUCE's limits count the frame the window manager draws around it. */
    void updateResizeLimits();
    void requestAttention();
    void withdrawAttentionRequest();
    void focusInputListAtLaunch();

    /** The native window last described to the desktop. */
    void* describedNativeWindow = nullptr;
    bool attentionRequested = false;
    bool inputListFocused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
