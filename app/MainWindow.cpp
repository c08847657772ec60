#include "MainWindow.h"

#include "MainContentComponent.h"

#if JUCE_LINUX
#include "LinuxDesktop.h"
#elif JUCE_WINDOWS
#include "WindowsDesktop.h"
#endif

TamblinApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);

    auto* content = new MainContentComponent();
    content->onBatchFinished = [this]
    {
        if (! isActiveWindow())
            requestAttention();
    };
    setContentOwned (content, true);

    setResizable (true, true);
    updateResizeLimits();
    centreWithSize (getWidth(), getHeight());

    // Scaled up on a small screen, the window is larger than the screen:
    // its top left corner, with the title bar, stays on it.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds()))
        setTopLeftPosition (juce::jmax (getX(), display->userArea.getX()), juce::jmax (getY(), display->userArea.getY()));

    setVisible (true);
    describeNewNativeWindow();
    focusInputListAtLaunch();
}

TamblinApplication::MainWindow::~MainWindow() = default;

void TamblinApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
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
        panel->inputFilesEditor->grabKeyboardFocus();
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
    }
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
