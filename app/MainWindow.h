#pragma once

#include "BatchSession.h"
#include "SettingsFile.h"
#include "TamblinApplication.h"

#include <memory>
#include <optional>

class X11DropTarget;

/** The program's only top-level window; its content is the main panel.

    Beyond JUCE, it keeps the desktop informed: on X11 the title and the
    icons as the desktop's own properties, and, when a batch ends while the
    window is in the background, a request for the user's attention that is
    withdrawn once the window is active again.

    With a settings file, it starts with the remembered selectors, Add
    folder, size and place, and writes them back when a batch starts and
    when it closes. A quit request during a batch asks first; should the
    batch end while it asks, the program quits as it was asked to.

    It follows the panel's batch as one of its session's listeners. */
class TamblinApplication::MainWindow : public juce::DocumentWindow,
                                       private BatchSession::Listener
{
public:
    /** Without settings it starts centred with the defaults and keeps nothing. */
    explicit MainWindow (const juce::String& name, SettingsFile* settings = nullptr);
    ~MainWindow() override;

    void closeButtonPressed() override;

    /** Quits at once, or during a batch after asking whether to stop it;
        while that question is showing, another request only brings it forward. */
    void requestQuit();

    /** True while the question of requestQuit is showing. */
    bool isAskingToQuit() const noexcept { return askingToQuit; }

    /** Adds files and folders to the input list as a drop of them does. */
    void openFiles (const juce::StringArray& paths);

    /** Writes the remembered settings, with the window's present size and place. */
    void saveSettings();

    /** Where a window of the remembered bounds goes: at least the minimum
        size, and within the work area of the screen it overlaps most (cut
        to fit where the screen allows); none when it overlaps no screen. */
    static std::optional<juce::Rectangle<int>> placeOnScreen (juce::Rectangle<int> remembered,
                                                              const juce::Array<juce::Rectangle<int>>& workAreas,
                                                              int minimumWidth,
                                                              int minimumHeight);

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
    /** On X11, takes the drops onto the native window ourselves: JUCE
        would make text of the dropped names' bytes unchecked. */
    void takeDropsOn (void* nativeWindow);
    /** Keeps the panel's minimum size as the least the window may show:
        JUCE's limits count the frame the window manager draws around it. */
    void updateResizeLimits();
    void requestAttention();
    void withdrawAttentionRequest();
    void focusInputListAtLaunch();
    void restoreBounds();
    void quitQuestionAnswered (bool stopAndQuit);
    bool isBatchRunning() const;
    BatchSession* getSession() const;

    // BatchSession::Listener
    void batchStarted() override;
    void batchFinished() override;
    void batchShown() override;

    /** The native window last described to the desktop. */
    void* describedNativeWindow = nullptr;
    bool attentionRequested = false;
    bool inputListFocused = false;
    bool askingToQuit = false;
    SettingsFile* settings = nullptr;
    std::unique_ptr<X11DropTarget> dropTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
