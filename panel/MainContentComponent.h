#pragma once

#include "AddFilesDialog.h"
#include "BatchMailbox.h"
#include "DropWalk.h"
#include "FolderOpener.h"
#include "InputListEditor.h"
#include "InputPaths.h"
#include "LogView.h"
#include "OutputFolderDialog.h"
#include "PanelLookAndFeel.h"
#include "ParameterList.h"
#include "RunState.h"
#include "SettingsFile.h"
#include "TimeLeftEstimate.h"

#include <atomic>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/** The main window's only content: the input list, the three selectors,
    Start/Stop, the status row and the log.

    Threads: message thread only. The batch worker reports into `mailbox`,
    which the refresh timer empties. */
class MainContentComponent : public juce::Component,
                             public juce::FileDragAndDropTarget,
                             public juce::MultiTimer,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener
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
    void comboBoxChanged (juce::ComboBox*) override;

    bool keyPressed (const juce::KeyPress& key) override;

    /** "m:ss" or "h:mm:ss" for a duration, rounded up to whole seconds. */
    static juce::String formatTimeLeft (double seconds);

    /** The progress bar's text for a batch in progress. */
    static juce::String describeProgress (const BatchMailbox::Progress& progress, double fractionOfWork, std::optional<double> secondsLeft);

    /** Sets the status row's text; safe from any thread. */
    void setStatusText (const juce::String& text);

    /** What the status row shows: the progress bar's text while it lies
        over the row, else the row's own. */
    juce::String getStatusRowText() const;

    /** How long a notice (what a drop added during a batch, or why it added
        nothing) stays in the progress bar before the progress comes back. */
    int noticeMilliseconds = 4000;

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

    /** Called on the message thread as a batch starts, after its settings
        are taken, so that they can be kept even if the program never ends well. */
    std::function<void()> onBatchStarting;

    /** Called on the message thread when a batch's end is shown, so the
        window can ask for the user's attention if it is in the background. */
    std::function<void()> onBatchFinished;

    /** Where the worker's reports wait for the refresh timer. The worker
        reports into it while a batch runs, so it outlives every widget and
        the destructor stops the worker before anything else. */
    BatchMailbox mailbox;

    /** The run state shown last. */
    int runState = Idle;

    // Before the widgets: it must outlive them.
    PanelLookAndFeel panelLookAndFeel;

    std::unique_ptr<juce::Label> bitUnitLabel;
    std::unique_ptr<juce::Label> hzUnitLabel;
    std::unique_ptr<juce::TextButton> startButton;
    std::unique_ptr<LogView> outputLogEditor;
    std::unique_ptr<InputListEditor> inputFilesEditor;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::TextButton> clearInputButton;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::ComboBox> bitDepthBox;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::Label> bitDepthLabel;
    std::unique_ptr<juce::ComboBox> channelBox;
    std::unique_ptr<juce::Label> channelLabel;
    std::unique_ptr<juce::TextButton> addFileButton;
    std::unique_ptr<juce::TextButton> addFolderButton;

    /** Shown over the status row while a batch runs. */
    std::unique_ptr<juce::ProgressBar> progressBar;

    //==============================================================================
    // The output folder: next to each input, or one folder for every output.
    std::unique_ptr<juce::Label> outputFolderLabel;
    std::unique_ptr<juce::ComboBox> outputFolderBox;
    std::unique_ptr<juce::TextButton> openOutputFolderButton;

    enum
    {
        nextToEachInputItemId = 1,
        chosenFolderItemId = 2,
        chooseFolderItemId = 3
    };

    /** The output folder choice, for a settings store to keep: whether
        outputs go next to each input, and the folder last chosen (kept while
        "next to each input" is selected; empty if none). */
    struct OutputFolderChoice
    {
        bool nextToEachInput = true;
        juce::String folder;
    };

    OutputFolderChoice getOutputFolderChoice() const;

    /** Shows a choice; a folder that is not a full path counts as none. */
    void setOutputFolderChoice (const OutputFolderChoice& choice);

    /** Remembers the folders among paths the user gave (dropped or added),
        so that at Start their files keep their sub-folders under an output
        folder; forgotten when the list is cleared. */
    void rememberGivenFolders (const juce::StringArray& paths);

    /** The folders remembered with the list. */
    juce::StringArray givenFolders;

    /** Shows a folder in the file manager; tests replace it. */
    std::function<void (const juce::File& folder)> openFolder;

    /** What "Open output folder" opens: the batch's output folder, or else
        the folder of its first output; none before a batch wrote something. */
    juce::File folderToOpen;

private:
    void fillSelectors();
    void startBatch();
    /** Shows the lines taken from the mailbox. */
    void showLog (const BatchMailbox::Reports& reports);
    void refreshProgress();
    void applyRunState (int state);
    void chooseFileToAdd();
    void chooseFolderToAdd();
    void makeAddDialog();
    /** Puts a walked drop's lines at the caret, each on a line of its own. */
    void insertDropped (const InputPaths::Drop& drop);
    /** The status row says so while a walk is under way. */
    void showLookingForFiles();
    void endLookingForFiles();
    /** Lines added during a batch are for the next one: the status row says
        so; with none added, it gives `whyNone`. */
    void reportAdded (int linesAdded, const juce::String& whyNone);
    void showNotice (const juce::String& text);
    void setProgressText (const juce::String& text);
    void setDropHighlighted (bool highlighted);
    static juce::String whyNothingAdded (const InputPaths::Drop& drop);
    void dumpStateForTests() const;
    void makeOutputFolderRow();
    void chooseOutputFolder();

    // Made at the first "Choose a folder...", kept for the run.
    std::unique_ptr<OutputFolderDialog> outputFolderDialog;
    juce::String chosenOutputFolder;
    int outputFolderItemInForce = nextToEachInputItemId;
    juce::String batchOutputFolder; // the running batch's, empty: next to each input

    juce::Label* makeLabel (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification);
    juce::TextButton* makeButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text);
    juce::ComboBox* makeSelector (std::unique_ptr<juce::ComboBox>& box);

    double progressValue = 0.0;
    bool batchShowing = false;
    double batchStartMs = 0.0;
    TimeLeftEstimate timeLeft;

    // The finished batch's counts, once the worker has posted them.
    BatchTally batchTally;
    bool batchTallyKnown = false;

    // A run state taken from the worker but not shown yet (-1: none): the
    // end of a batch waits until its whole log is shown.
    int pendingRunState = -1;

    // Enough for any batch the worker can finish in one tick of real work;
    // a flood of failures at once goes in over a few ticks.
    static constexpr int maxLogLinesPerTick = 10000;

    // The mailbox's total while the worker is still walking folders.
    static constexpr int walkingEntries = -1;

    bool dropHighlighted = false;
    // The last notice and until when it covers the progress in the bar.
    juce::String noticeText;
    double noticeUntilMs = 0.0;
    juce::String progressText;

    // Made at the first Add, kept for the run: it remembers the last folder.
    std::unique_ptr<AddFilesDialog> addFilesDialog;
    const ParameterList parameterList;
    const InputPaths inputPaths { parameterList };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
