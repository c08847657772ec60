#pragma once

#include "OutputFolderDialog.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The form's output folder row: where outputs go (next to each input, or
    one folder for every output), the dialog that chooses that folder, and
    "Open output folder" for the folder a batch wrote into.

    Its widgets are the panel's children (the panel lays them out); the
    arrow keys move between the places only and never open the dialog,
    which only the box's own list opens.

    Message thread only. */
class OutputFolderRow : private juce::ComboBox::Listener,
                        private juce::Button::Listener,
                        private juce::KeyListener
{
public:
    explicit OutputFolderRow (juce::Component& panel);
    ~OutputFolderRow() override;

    /** The output folder choice, for a settings store to keep: whether
        outputs go next to each input, and the folder last chosen (kept while
        "next to each input" is selected; empty if none). */
    struct Choice
    {
        bool nextToEachInput = true;
        juce::String folder;
    };

    Choice getChoice() const;

    /** Shows a choice; a folder that is not a full path counts as none. */
    void setChoice (const Choice& choice);

    /** The folder a batch's outputs go into, empty for next to each input. */
    juce::String getFolderForBatch() const;

    /** Places the row's widgets for a panel of width `w` and height `h`. */
    void layOut (int w, int h);

    /** During a batch the place cannot change, nor is a folder opened. */
    void setBatchRunning (bool running);

    /** What "Open output folder" opens: the batch's output folder, or else
        the folder of its first output; none before a batch wrote something. */
    void setFolderToOpen (const juce::File& folder);
    juce::File getFolderToOpen() const { return folderToOpen; }

    /** Shows a folder in the file manager; tests replace it. */
    std::function<void (const juce::File& folder)> openFolder;

    /** Says something on the status row (no program to open the folder). */
    std::function<void (const juce::String& text)> onStatus;

    juce::Label& getLabel() noexcept { return *label; }
    juce::ComboBox& getBox() noexcept { return *box; }
    juce::TextButton& getOpenButton() noexcept { return *openButton; }

    enum
    {
        nextToEachInputItemId = 1,
        chosenFolderItemId = 2,
        chooseFolderItemId = 3
    };

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void chooseFolder();

    juce::Component& panel;
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::ComboBox> box;
    std::unique_ptr<juce::TextButton> openButton;

    // Made at the first "Choose a folder...", kept for the run.
    std::unique_ptr<OutputFolderDialog> dialog;
    juce::String chosenFolder;
    int itemInForce = nextToEachInputItemId;
    juce::File folderToOpen;
    bool batchRunning = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFolderRow)
};
