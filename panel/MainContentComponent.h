#pragma once

#include "AddFilesDialog.h"
#include "BatchOwner.h"
#include "InputListEditor.h"
#include "InputPaths.h"
#include "LogView.h"
#include "PanelLookAndFeel.h"
#include "ParameterList.h"
#include "RunState.h"
#include "SettingsFile.h"

#include <atomic>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's only content: the input list, the three selectors,
    Start/Stop, the status row and the log.

    Threads: everything here runs on the message thread except appendLog,
    setRunState and setProgress, which the batch worker calls on its conversion
    threads; they only store values for the refresh timer to pick up. */
class MainContentComponent : public juce::Component,
                             public juce::FileDragAndDropTarget,
                             public juce::MultiTimer,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public BatchOwner
{
public:
    MainContentComponent();
    ~MainContentComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // BatchOwner: called by the worker thread.
    juce::AudioFormatManager& getFormatManager() override { return formatManager; }
    void appendLog (const juce::String& line) override;
    void setRunState (int newState) override;
    void setProgress (int entriesDone, int entriesTotal, double fractionInProgress) override;
    void setWorkDone (double fractionOfBatch) override;
    void setTally (const BatchTally& tally) override;

    bool keyPressed (const juce::KeyPress& key) override;

    /** "m:ss" or "h:mm:ss" for a duration, rounded up to whole seconds. */
    static juce::String formatTimeLeft (double seconds);

    /** Sets the status row's text; safe from any thread. */
    void setStatusText (const juce::String& text);

    /** The list's value for the selector's chosen item, or `fallback`. */
    int selectedParameterValue (juce::ComboBox& box, const char* groupKey, int fallback) const;

    /** Adds one chosen file at the end of the input list, on a line of its own. */
    void addInputFile (const juce::File& file);

    /** Adds chosen files at the end of the input list, each on a line of its own. */
    void addInputFiles (const juce::Array<juce::File>& files);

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
    static constexpr int minimumHeight = 357;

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

    // Shared with the worker thread, guarded by sharedStateLock.
    int runState = Idle;
    // The batch's log, one line per entry: a list, since appending to one
    // long string costs more with every line.
    juce::StringArray logText;
    bool runStateChanged = true;
    bool logChanged = false;
    juce::AudioFormatManager formatManager;
    juce::CriticalSection sharedStateLock;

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

    /** Shown over the status row while a batch runs. */
    std::unique_ptr<juce::ProgressBar> progressBar;

private:
    void fillSelectors();
    void startBatch();
    /** Shows up to maxLines more lines of the log; true once it shows all. */
    bool refreshLog (int maxLines);
    void refreshProgress();
    void applyRunState (int state);
    void chooseFileToAdd();
    AddFilesDialog& getAddFilesDialog();
    void dumpStateForTests() const;

    juce::Label* makeLabel (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification);
    juce::TextButton* makeButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text);
    juce::ComboBox* makeSelector (std::unique_ptr<juce::ComboBox>& box);

    // The worker's progress: written on its thread, read by the timer.
    std::atomic<int> progressDone { 0 };
    std::atomic<int> progressTotal { 0 };
    std::atomic<double> progressFraction { 0.0 };
    std::atomic<double> progressWork { -1.0 }; // -1: the worker gave no weights
    double progressValue = 0.0;
    bool batchShowing = false;
    double batchStartMs = 0.0;

    // The finished batch's counts, guarded by sharedStateLock.
    BatchTally batchTally;
    bool batchTallyKnown = false;

    // How many lines of logText the log editor already shows, so a tick
    // only appends what is new; -1 makes it show the whole log again.
    int logShownLines = 0;

    // A run state taken from the worker but not shown yet (-1: none): the
    // end of a batch waits until its whole log is shown.
    int pendingRunState = -1;

    // Enough for any batch the worker can finish in one tick of real work;
    // a flood of failures at once goes in over a few ticks.
    static constexpr int maxLogLinesPerTick = 10000;

    // Made at the first Add, kept for the run: it remembers the last folder.
    std::unique_ptr<AddFilesDialog> addFilesDialog;
    const ParameterList parameterList;
    const InputPaths inputPaths { parameterList };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
