#pragma once

#include "EmbeddedData.h"
#include "HID_Write_Thread.h"
#include "MainContentComponent.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

/** A panel built as the window builds it, with no display: tests drive its
    widgets and call its timer directly. */
class PanelTest : public ::testing::Test
{
protected:
    PanelTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (EmbeddedData::languageEN_txt), false));
        panel = std::make_unique<MainContentComponent>();
    }

    ~PanelTest() override
    {
        panel = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    void tick() { panel->timerCallback (MainContentComponent::refreshTimerId); }

    /** Waits for the worker to end its batch, then lets the panel catch up. */
    void waitForBatchEnd()
    {
        for (int i = 0; i < 3000 && writeThread.isThreadRunning(); ++i)
            juce::Thread::sleep (5);
        ASSERT_FALSE (writeThread.isThreadRunning());
        tick();
    }

    /** Lets asynchronous messages (selector notifications) run. */
    static void runMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::LookAndFeel_V4 lookAndFeel { juce::LookAndFeel_V4::getLightColourScheme() };
    std::unique_ptr<MainContentComponent> panel;
};
