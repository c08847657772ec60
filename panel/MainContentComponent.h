#pragma once

#include "AddFilesDialog.h"
#include "BatchSession.h"
#include "DropWalk.h"
#include "InputListEditor.h"
#include "InputPaths.h"
#include "LogView.h"
#include "OutputFolderRow.h"
#include "PanelLookAndFeel.h"
#include "ParameterList.h"
#include "RunState.h"
#include "SettingsFile.h"
#include "StatusRow.h"
#include "TargetSelectors.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's only content, the form: the input list, the three
    selectors, the output folder row, Start/Stop, the status row and the
    log. The batch itself is the BatchSession's; each tick of the refresh
    timer shows its snapshot.

    Keys: Ctrl+Return or F5 starts, Escape stops, Ctrl+O adds files and
    Ctrl+Shift+O a folder, wherever the focus is in the form.

    Threads: message thread only. */
class MainContentComponent : public juce::Component,
                             public juce::FileDragAndDropTarget,
                             public juce::MultiTimer,
                             public juce::Button::Listener,
                             private juce::KeyListener
{
public:
    MainContentComponent();
    ~MainContentComponent() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Every drag is taken, during a batch too: what it adds goes to the
        next batch, and a drop that adds nothing says why. On X11 the
        window calls these itself with the names as entries (its own drop
        target); JUCE's drop code never sees the drag there. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Adds the lines a drop of `paths` gives, once their folders are
        walked, and says what it did; then calls `afterwards`. */
    void addDroppedPaths (const juce::StringArray& paths, std::function<void()> afterwards = {});

    /** True while dropped or chosen folders are being walked for their files. */
    bool isLookingForFiles() const noexcept { return dropWalk->isWalking(); }

    /** Walks the folders dropped or chosen, off the message thread; the
        tests put in one that waits for them. */
    std::unique_ptr<DropWalk> dropWalk;

    /** True while files are dragged over the window: the input list is
        outlined, wherever the pointer is, since a drop anywhere adds to it. */
    bool isDropHighlighted() const noexcept { return dropHighlighted; }

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The batch this form starts, stops and shows. */
    BatchSession& getSession() noexcept { return session; }

    /** Sets the status row's text; safe from any thread. */
    void setStatusText (const juce::String& text);

    /** What the status row shows: the progress bar's text while it lies
        over the row, else the row's own. */
    juce::String getStatusRowText() const;

    /** The list's value for the selector's chosen item, or `fallback`. */
    int selectedParameterValue (juce::ComboBox& box, const char* groupKey, int fallback) const;

    /** Adds one chosen file at the end of the input list, on a line of its own. */
    void addInputFile (const juce::File& file);

    /** Adds chosen files at the end of the input list, each on a line of its own. */
    void addInputFiles (const juce::Array<juce::File>& files);

    /** As addInputFiles, for paths as the list holds them (a path, or the
        file URI of one that is no text). */
    void addInputPaths (const juce::StringArray& paths);

    /** The input list's lines, trimmed (InputPaths::splitEntries). */
    static juce::StringArray splitEntries (const juce::String& inputText);

    /** The extensions of the input format table, lower case, without dots. */
    static juce::StringArray getAcceptedExtensions();

    enum
    {
        refreshTimerId = 0
    };

    /** The smallest panel at which every widget is whole and none overlaps
        another: Start clears the Channel selector, and the log keeps three
        lines. The layout's sizes are fixed, so it holds in every language. */
    static constexpr int minimumWidth = 776;
    static constexpr int minimumHeight = 389;

    /** Sets the selectors (by value; one no longer in the list keeps the
        default) and the Add dialog's folder from remembered settings. */
    void applySettings (const SettingsFile& settings);

    /** Puts the selectors' values and the Add dialog's folder into `settings`. */
    void collectSettings (SettingsFile& settings) const;

    using OutputFolderChoice = OutputFolderRow::Choice;
    OutputFolderChoice getOutputFolderChoice() const { return outputFolderRow->getChoice(); }
    void setOutputFolderChoice (const OutputFolderChoice& choice) { outputFolderRow->setChoice (choice); }

    /** Remembers the folders among paths the user gave (dropped or added),
        so that at Start their files keep their sub-folders under an output
        folder; forgotten when the list is cleared. */
    void rememberGivenFolders (const juce::StringArray& paths);

    /** Gives the input list the keyboard focus. */
    void focusInputList();

    /** The input list's text. */
    juce::String getInputText() const;

    /** Defined by the tests: their way to the form's widgets. */
    struct TestAccess;

private:
    // Before the widgets: it must outlive them.
    PanelLookAndFeel panelLookAndFeel;

    std::unique_ptr<juce::TextButton> startButton;
    std::unique_ptr<LogView> outputLogEditor;
    std::unique_ptr<InputListEditor> inputFilesEditor;
    std::unique_ptr<juce::TextButton> clearInputButton;
    std::unique_ptr<juce::TextButton> addFileButton;
    std::unique_ptr<juce::TextButton> addFolderButton;

    /** The status text, the bar during a batch and the notices. */
    std::unique_ptr<StatusRow> statusRow;

    /** The outputs' rate, bits and channels. */
    std::unique_ptr<TargetSelectors> targetSelectors;

    /** Where outputs go; "Open output folder". */
    std::unique_ptr<OutputFolderRow> outputFolderRow;

    /** The folders remembered with the list. */
    juce::StringArray givenFolders;

    /** Where an insertion goes: a drop at the caret's line, an Add at the end. */
    enum class Place
    {
        atCaret,
        atEnd
    };

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void startOrStop();
    void stopBatch();
    void show (const BatchSession::Snapshot& snapshot);
    void applyRunState (int state);
    void chooseFileToAdd();
    void chooseFolderToAdd();
    void makeAddDialog();
    /** Walks `paths` for their files, then inserts them and says what it did. */
    void addWalked (const juce::StringArray& paths, Place place, std::function<void()> afterwards);
    /** The one insertion of lines into the list, each on a line of its own,
        in one step to undo. */
    void insertLines (const juce::StringArray& lines, Place place);
    /** The status row says so while a walk is under way. */
    void showLookingForFiles();
    void endLookingForFiles();
    /** Lines added during a batch are for the next one: the status row says
        so; with none added, it gives `whyNone`. */
    void reportAdded (int linesAdded, const juce::String& whyNone);
    void setDropHighlighted (bool highlighted);
    static juce::String whyNothingAdded (const InputPaths::Drop& drop);
    void dumpStateForTests() const;

    juce::Label* makeLabel (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification);
    juce::TextButton* makeButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text);

    const ParameterList parameterList;
    const InputPaths inputPaths { parameterList };

    // The worker reports into it while a batch runs; it stops the worker
    // as it goes, and it needs none of the widgets.
    BatchSession session { inputPaths };

    /** The run state shown last. */
    int runState = Idle;

    // Enough for any batch the worker can finish in one tick of real work;
    // a flood of failures at once goes in over a few ticks.
    static constexpr int maxLogLinesPerTick = 10000;

    bool dropHighlighted = false;

    // Made at the first Add, kept for the run: it remembers the last folder.
    std::unique_ptr<AddFilesDialog> addFilesDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
