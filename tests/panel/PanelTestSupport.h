#pragma once

#include "EmbeddedData.h"
#include "HID_Write_Thread.h"
#include "MainContentComponent.h"
#include "PanelWidgets.h"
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

    /** Lets the drops' folder walks end and their lines arrive. */
    void waitForDrops()
    {
        for (int i = 0; i < 3000 && panel->isLookingForFiles(); ++i)
            runMessages (5);
        ASSERT_FALSE (panel->isLookingForFiles());
    }

    /** Lets asynchronous messages (selector notifications) run. */
    static void runMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** A small file at `file`, its folders created as needed. */
    static juce::File makeFile (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    /** The input list's non-empty lines. */
    juce::StringArray droppedLines() const
    {
        juce::StringArray lines;
        lines.addTokens (ui (*panel).inputFilesEditor->getText(), "\n", {});
        lines.removeEmptyStrings();
        return lines;
    }

    /** Three minutes of stereo noise at 48 kHz: with chooseSlowSettings,
        long enough to be mid-file when a Stop or a teardown comes. */
    static juce::File writeLongWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 48000);
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);
        for (int second = 0; second < 180; ++second)
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        return file;
    }

    /** A tenth of a second of 44.1 kHz stereo silence, its folders created
        as needed. */
    static juce::File writeShortWav (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 4410);
        block.clear();
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        return file;
    }

    /** The input list holds `input`; the target is 192 kHz, 24 bits. */
    void chooseSlowSettings (const juce::File& input)
    {
        ui (*panel).inputFilesEditor->setText (input.getFullPathName());
        ui (*panel).sampleRateBox->setSelectedItemIndex (0, juce::dontSendNotification);
        ui (*panel).bitDepthBox->setSelectedItemIndex (2, juce::dontSendNotification);
    }

    juce::LookAndFeel_V4 lookAndFeel { juce::LookAndFeel_V4::getLightColourScheme() };
    std::unique_ptr<MainContentComponent> panel;
};
