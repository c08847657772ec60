#include "MainWindow.h"

#include "MainContentComponent.h"
#include "SettingKeys.h"
#include "TestListener.h"
#include "X11DropTarget.h"

#if JUCE_LINUX
#include "FileUri.h"
#include "LinuxDesktop.h"
#elif JUCE_WINDOWS
#include "WindowsDesktop.h"
#endif

TamblinApplication::MainWindow::MainWindow (const juce::String& name, SettingsFile* settingsToKeep)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      false),
      settings (settingsToKeep)
{
    setUsingNativeTitleBar (true);

    auto* content = new MainContentComponent();
    content->getSession().addListener (this);
    setContentOwned (content, true);

    if (settings != nullptr)
        content->applySettings (*settings);

    setResizable (true, true);
    updateResizeLimits();
    centreWithSize (getWidth(), getHeight());

    // Scaled up on a small screen, the window is larger than the screen:
    // its top left corner, with the title bar, stays on it.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds()))
        setTopLeftPosition (juce::jmax (getX(), display->userArea.getX()), juce::jmax (getY(), display->userArea.getY()));

    restoreBounds();

    // The native window is made only now, at its final place and size: a
    // window manager may map a window at a place it had before the last
    // moves reached it.
    addToDesktop (getDesktopWindowStyleFlags());
    setVisible (true);
    describeNewNativeWindow();
    focusInputListAtLaunch();
}

TamblinApplication::MainWindow::~MainWindow()
{
    // Before the content goes: it holds the selectors' values.
    saveSettings();

    if (auto* session = getSession())
        session->removeListener (this);
}

void TamblinApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

BatchSession* TamblinApplication::MainWindow::getSession() const
{
    auto* content = dynamic_cast<MainContentComponent*> (getContentComponent());
    return content != nullptr ? &content->getSession() : nullptr;
}

bool TamblinApplication::MainWindow::isBatchRunning() const
{
    auto* session = getSession();
    return session != nullptr && session->isRunning();
}

void TamblinApplication::MainWindow::batchStarted()
{
    // A crash during a long batch still keeps the choices it was started with.
    saveSettings();
}

void TamblinApplication::MainWindow::batchFinished()
{
    if (! askingToQuit)
        return;

    // The question was about a batch that is over: the answer it waited
    // for no longer matters, and quitting was asked for.
    askingToQuit = false;

    if (auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
        question->exitModalState (0);

    juce::JUCEApplication::quit();
}

void TamblinApplication::MainWindow::batchShown()
{
    if (! isActiveWindow())
        requestAttention();
}

void TamblinApplication::MainWindow::requestQuit()
{
    if (askingToQuit)
    {
        // Never a second question: the one showing comes forward instead.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->toFront (true);
        return;
    }

    if (! isBatchRunning())
    {
        TamblinApplication::quitNow();
        return;
    }

    askingToQuit = true;
    auto answered = [safeThis = juce::Component::SafePointer<MainWindow> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->quitQuestionAnswered (result == 1);
    };

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        TRANS ("Stop the conversion and quit?"),
                                        TRANS ("Files still being converted will be abandoned; no partial output is kept."),
                                        TRANS ("Stop and quit"),
                                        TRANS ("Keep converting"),
                                        this,
                                        juce::ModalCallbackFunction::create (std::move (answered)));
}

void TamblinApplication::MainWindow::quitQuestionAnswered (bool stopAndQuit)
{
    askingToQuit = false;

    // The batch may have ended meanwhile: the answer then only says whether
    // to stay.
    if (! stopAndQuit)
        return;

    // The panel, as it goes, waits for the worker to abandon the files in
    // progress; asked now, they stop at once.
    if (auto* session = getSession())
        session->stop();

    TamblinApplication::quitNow();
}

void TamblinApplication::MainWindow::openFiles (const juce::StringArray& paths)
{
    auto* content = dynamic_cast<MainContentComponent*> (getContentComponent());
    if (content == nullptr)
        return;

    // The window tests cannot read the list back from a real window: it
    // goes to their listener as it starts, once the folders named are walked.
    const auto dumpList = [content = juce::Component::SafePointer<MainContentComponent> (content)]
    {
        if (auto* listener = TestListener::get(); listener != nullptr && content != nullptr)
            listener->startListTaken (content->getInputText());
    };

    if (paths.isEmpty())
        dumpList();
    else
        content->addDroppedPaths (paths, dumpList);
}

void TamblinApplication::MainWindow::saveSettings()
{
    if (settings == nullptr)
        return;

    if (auto* content = dynamic_cast<MainContentComponent*> (getContentComponent()))
        content->collectSettings (*settings);

    // A full-screen or minimised window's bounds are not the ones to come back to.
    if (isOnDesktop() && ! isFullScreen() && ! isMinimised())
    {
        auto bounds = getBounds();

#if JUCE_LINUX
        // An X11 window manager places a window by the corner of its frame:
        // kept by the frame, it comes back where it was, not a title bar
        // lower each time.
        if (auto* peer = getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                bounds.translate (-frame->getLeft(), -frame->getTop());
#endif

        settings->setInt (SettingKeys::windowX, bounds.getX());
        settings->setInt (SettingKeys::windowY, bounds.getY());
        settings->setInt (SettingKeys::windowWidth, bounds.getWidth());
        settings->setInt (SettingKeys::windowHeight, bounds.getHeight());
    }

    // A settings folder that cannot be written only means nothing is kept.
    settings->save();
}

void TamblinApplication::MainWindow::restoreBounds()
{
    if (settings == nullptr)
        return;

    constexpr auto far = 1 << 20;
    const auto width = settings->getInt (SettingKeys::windowWidth, 0, 1, 1 << 15);
    const auto height = settings->getInt (SettingKeys::windowHeight, 0, 1, 1 << 15);
    if (width == 0 || height == 0)
        return;

    const juce::Rectangle<int> remembered (settings->getInt (SettingKeys::windowX, 0, -far, far),
                                           settings->getInt (SettingKeys::windowY, 0, -far, far),
                                           width,
                                           height);

    juce::Array<juce::Rectangle<int>> workAreas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        workAreas.add (display.userArea);

    if (const auto placed = placeOnScreen (remembered, workAreas, MainContentComponent::minimumWidth, MainContentComponent::minimumHeight))
        setBounds (*placed);
}

std::optional<juce::Rectangle<int>> TamblinApplication::MainWindow::placeOnScreen (juce::Rectangle<int> remembered,
                                                                                   const juce::Array<juce::Rectangle<int>>& workAreas,
                                                                                   int minimumWidth,
                                                                                   int minimumHeight)
{
    auto bounds = remembered.withSize (juce::jmax (remembered.getWidth(), minimumWidth), juce::jmax (remembered.getHeight(), minimumHeight));

    // The screen it overlaps most; a screen since removed leaves it on none.
    std::optional<juce::Rectangle<int>> area;
    juce::int64 largestOverlap = 0;

    for (const auto& workArea : workAreas)
    {
        const auto overlap = workArea.getIntersection (bounds);
        const auto size = (juce::int64) overlap.getWidth() * overlap.getHeight();

        if (size > largestOverlap)
        {
            largestOverlap = size;
            area = workArea;
        }
    }

    if (! area)
        return std::nullopt;

    // Cut to the screen where it is larger, never below the minimum; the
    // top left corner, with the title bar, always on it.
    bounds.setSize (juce::jmax (minimumWidth, juce::jmin (bounds.getWidth(), area->getWidth())),
                    juce::jmax (minimumHeight, juce::jmin (bounds.getHeight(), area->getHeight())));
    bounds.setPosition (juce::jmax (area->getX(), juce::jmin (bounds.getX(), area->getRight() - bounds.getWidth())),
                        juce::jmax (area->getY(), juce::jmin (bounds.getY(), area->getBottom() - bounds.getHeight())));
    return bounds;
}

void TamblinApplication::MainWindow::setName (const juce::String& newName)
{
    DocumentWindow::setName (newName);

#if JUCE_LINUX
    if (auto* peer = getPeer())
        LinuxDesktop::setWindowName (peer->getNativeHandle(), getName());
#endif
}

void TamblinApplication::MainWindow::parentHierarchyChanged()
{
    DocumentWindow::parentHierarchyChanged();
    describeNewNativeWindow();
}

void TamblinApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    // The frame is known once the window manager has put it around us.
    updateResizeLimits();
}

void TamblinApplication::MainWindow::updateResizeLimits()
{
    // Smaller than this, widgets would be cut off or cover each other.
    juce::BorderSize<int> frame;

    if (auto* peer = getPeer())
        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;

    const auto width = MainContentComponent::minimumWidth + frame.getLeftAndRight();
    const auto height = MainContentComponent::minimumHeight + frame.getTopAndBottom();
    auto* limits = getConstrainer();

    if (limits == nullptr || limits->getMinimumWidth() != width || limits->getMinimumHeight() != height)
        setResizeLimits (width, height, 1 << 15, 1 << 15);
}

void TamblinApplication::MainWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();

    if (isActiveWindow())
    {
        withdrawAttentionRequest();
        focusInputListAtLaunch();
    }
}

void TamblinApplication::MainWindow::focusInputListAtLaunch()
{
    // Once, when the window first has the focus: typing goes to the list at
    // once, and Tab goes on from there.
    if (inputListFocused || ! isActiveWindow() || ! isShowing())
        return;

    if (auto* panel = dynamic_cast<MainContentComponent*> (getContentComponent()))
    {
        inputListFocused = true;
        panel->focusInputList();
    }
}

void TamblinApplication::MainWindow::describeNewNativeWindow()
{
    auto* peer = getPeer();
    auto* nativeWindow = peer != nullptr ? peer->getNativeHandle() : nullptr;
    if (nativeWindow == describedNativeWindow)
        return;

    describedNativeWindow = nativeWindow;
    // A new native window starts without the request of the one it replaces.
    attentionRequested = false;

#if JUCE_LINUX
    if (nativeWindow != nullptr)
    {
        LinuxDesktop::setWindowName (nativeWindow, getName());
        LinuxDesktop::setWindowIcons (nativeWindow);
        takeDropsOn (nativeWindow);
    }
#endif
}

void TamblinApplication::MainWindow::takeDropsOn ([[maybe_unused]] void* nativeWindow)
{
#if JUCE_LINUX
    // The target calls on a thread of its own; the panel is the message thread's.
    using Safe = juce::Component::SafePointer<MainWindow>;
    const auto onPanel = [] (Safe window, std::function<void (MainContentComponent&)> use)
    {
        juce::MessageManager::callAsync ([window, use]
                                         {
            if (window != nullptr)
                if (auto* content = dynamic_cast<MainContentComponent*> (window->getContentComponent()))
                    use (*content); });
    };

    X11DropTarget::Callbacks callbacks;
    callbacks.dragEntered = [onPanel, window = Safe (this)]
    { onPanel (window, [] (MainContentComponent& content)
               { content.fileDragEnter ({}, 0, 0); }); };
    callbacks.dragEnded = [onPanel, window = Safe (this)]
    { onPanel (window, [] (MainContentComponent& content)
               { content.fileDragExit ({}); }); };
    callbacks.dropped = [onPanel, window = Safe (this)] (const juce::StringArray& uris)
    {
        // Each name as an entry: its text if UTF-8, else its bytes as a file URI.
        juce::StringArray entries;
        for (const auto& uri : uris)
            if (const auto path = FileUri::decode (uri))
                entries.add (path->toEntryText());

        onPanel (window, [entries] (MainContentComponent& content)
                 { content.filesDropped (entries, 0, 0); });
    };

    // A new native window (JUCE remakes it on some changes) gets a new target.
    dropTarget.reset();
    dropTarget = std::make_unique<X11DropTarget> (X11DropTarget::Options(), std::move (callbacks));
    dropTarget->attach ((unsigned long) (juce::pointer_sized_uint) nativeWindow);
#endif
}

void TamblinApplication::MainWindow::requestAttention()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

#if JUCE_LINUX
    LinuxDesktop::setUrgent (peer->getNativeHandle(), true);
#elif JUCE_WINDOWS
    WindowsDesktop::flashUntilForeground (peer->getNativeHandle());
#endif
    attentionRequested = true;
}

void TamblinApplication::MainWindow::withdrawAttentionRequest()
{
    if (! attentionRequested)
        return;

    attentionRequested = false;

    // Windows stops the flashing by itself when the window comes forward.
#if JUCE_LINUX
    if (auto* peer = getPeer())
        LinuxDesktop::setUrgent (peer->getNativeHandle(), false);
#endif
}
