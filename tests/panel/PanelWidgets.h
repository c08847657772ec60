/*
 * Gives tests access to the panel's private widgets through a nested type, which as a member of
 * MainContentComponent may read them. ui() builds one from a panel, and its members are references
 * to the panel's own, some of them inside the target selectors and the status row. It holds no
 * copies, so a change made through it is a change to the panel.
 */
#pragma once

#include "MainContentComponent.h"

/** The tests' way to the form's widgets, which are its own: the tests
    press, read and lay them out as a user would see them. */
struct MainContentComponent::TestAccess
{
    /* The selectors and the status row are followed here, so both must exist by now. The
       references are bound once: after a test replaces its panel, it has to call ui() again. */
    explicit TestAccess (MainContentComponent& panel)
        : bitUnitLabel (panel.targetSelectors->bitUnitLabel),
          hzUnitLabel (panel.targetSelectors->hzUnitLabel),
          startButton (panel.startButton),
          outputLogEditor (panel.outputLogEditor),
          inputFilesEditor (panel.inputFilesEditor),
          statusLabel (panel.statusRow->label),
          clearInputButton (panel.clearInputButton),
          sampleRateBox (panel.targetSelectors->sampleRateBox),
          bitDepthBox (panel.targetSelectors->bitDepthBox),
          sampleRateLabel (panel.targetSelectors->sampleRateLabel),
          bitDepthLabel (panel.targetSelectors->bitDepthLabel),
          channelBox (panel.targetSelectors->channelBox),
          channelLabel (panel.targetSelectors->channelLabel),
          addFileButton (panel.addFileButton),
          addFolderButton (panel.addFolderButton),
          progressBar (panel.statusRow->bar),
          outputFolderRow (panel.outputFolderRow),
          givenFolders (panel.givenFolders),
          noticeMilliseconds (panel.statusRow->noticeMilliseconds)
    {
    }

    /* References to the owning pointers, not to the widgets. Each one must also be bound in the
       constructor's list, which belongs in the same order as these declarations, the order in
       which members are initialised. */
    std::unique_ptr<juce::Label>& bitUnitLabel;
    std::unique_ptr<juce::Label>& hzUnitLabel;
    std::unique_ptr<juce::TextButton>& startButton;
    std::unique_ptr<LogView>& outputLogEditor;
    std::unique_ptr<InputListEditor>& inputFilesEditor;
    std::unique_ptr<juce::Label>& statusLabel;
    std::unique_ptr<juce::TextButton>& clearInputButton;
    std::unique_ptr<juce::ComboBox>& sampleRateBox;
    std::unique_ptr<juce::ComboBox>& bitDepthBox;
    std::unique_ptr<juce::Label>& sampleRateLabel;
    std::unique_ptr<juce::Label>& bitDepthLabel;
    std::unique_ptr<juce::ComboBox>& channelBox;
    std::unique_ptr<juce::Label>& channelLabel;
    std::unique_ptr<juce::TextButton>& addFileButton;
    std::unique_ptr<juce::TextButton>& addFolderButton;
    std::unique_ptr<juce::ProgressBar>& progressBar;
    std::unique_ptr<OutputFolderRow>& outputFolderRow;
    juce::StringArray& givenFolders;
    int& noticeMilliseconds;
};

/** The widgets of `panel`. */
inline MainContentComponent::TestAccess ui (MainContentComponent& panel)
{
    return MainContentComponent::TestAccess (panel);
}
