// The main window's requests to the desktop, read back from the X server by
// another client (xprop), as a desktop would read them. Needs an X display
// with a window manager (scripts/with-display.sh).
#include "MainContentComponent.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

namespace
{
/** Runs the message loop until `done` holds; false after five seconds. */
bool runUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

/** One property of the window's X11 window, as xprop prints it. */
juce::String readProperty (juce::Component& window, const char* name)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};

    const auto id = "0x" + juce::String::toHexString ((juce::int64) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    juce::ChildProcess xprop;
    if (! xprop.start (juce::StringArray { "env", "LC_ALL=C.UTF-8", "xprop", "-id", id, name }))
        return {};

    return xprop.readAllProcessOutput().trim();
}

bool isUrgent (juce::Component& window)
{
    return readProperty (window, "WM_HINTS").contains ("urgency hint bit is set");
}

class MainWindowOnTheDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display";

        window = std::make_unique<TamblinApplication::MainWindow> ("Sondrel under test");
        ASSERT_NE (window->getPeer(), nullptr);
    }

    void TearDown() override
    {
        window = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    /** The end of a batch, as the worker reports it, shown by the panel. */
    void finishBatch()
    {
        auto* content = dynamic_cast<MainContentComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        content->getSession().getReports().setRunState (Finished);
        content->timerCallback (MainContentComponent::refreshTimerId);
    }

    std::unique_ptr<TamblinApplication::MainWindow> window;
};
} // namespace

TEST_F (MainWindowOnTheDesktop, TitleChangesReachTheDesktopName)
{
    const auto initialNameIsSet = [this]
    { return readProperty (*window, "_NET_WM_NAME") == "_NET_WM_NAME(UTF8_STRING) = \"Sondrel under test\""; };
    ASSERT_TRUE (runUntil (initialNameIsSet)) << readProperty (*window, "_NET_WM_NAME");

    const auto title = juce::String::fromUTF8 ("Sondrel \xe8\xbd\x89\xe6\x8f\x9b 2");
    window->setName (title);
    EXPECT_EQ (readProperty (*window, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"");
    EXPECT_EQ (readProperty (*window, "_NET_WM_ICON_NAME"), "_NET_WM_ICON_NAME(UTF8_STRING) = \"" + title + "\"");
}

TEST_F (MainWindowOnTheDesktop, BatchEndInTheBackgroundAsksForAttentionUntilActive)
{
    // The main window settles first: a window manager that is slow (a
    // loaded machine) may still hand it the focus it asked for on showing.
    runUntil ([this]
              { return window->isActiveWindow(); });

    // Another window takes the focus, as another program would; asked
    // again while the window manager has not given it.
    juce::DocumentWindow other ("other", juce::Colours::white, 0);
    other.setBounds (0, 0, 200, 100);
    other.setVisible (true);
    int ticks = 0;
    const auto otherIsActive = [&]
    {
        if (ticks++ % 25 == 0)
            other.toFront (true);
        return other.isActiveWindow() && ! window->isActiveWindow();
    };
    ASSERT_TRUE (runUntil (otherIsActive)) << "the window manager gave the other window no focus";

    EXPECT_FALSE (isUrgent (*window));
    finishBatch();
    EXPECT_TRUE (isUrgent (*window)) << readProperty (*window, "WM_HINTS");
    // The hints JUCE set are kept.
    EXPECT_TRUE (readProperty (*window, "WM_HINTS").contains ("accepts input or input focus: True"));

    window->toFront (true);
    const auto windowIsActive = [this]
    { return window->isActiveWindow(); };
    const auto requestWithdrawn = [this]
    { return ! isUrgent (*window); };
    ASSERT_TRUE (runUntil (windowIsActive));
    EXPECT_TRUE (runUntil (requestWithdrawn)) << readProperty (*window, "WM_HINTS");

    // In the foreground, the end of a batch is seen anyway.
    finishBatch();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (isUrgent (*window));
}
