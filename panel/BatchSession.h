#pragma once

#include "BatchMailbox.h"
#include "BatchTracker.h"
#include "EntryMark.h"
#include "InputPaths.h"
#include "RunState.h"
#include "TimeLeftEstimate.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** The window's side of a batch: the one owner of the batch worker
    (`writeThread`) and of the mailbox it reports into. It starts and stops
    the batch, and each tick turns what the worker reported into a
    snapshot of what the window shows: the run state to apply, the new log
    lines, the input list's marks, the tally, the progress and the closing
    text.

    Threads: message thread only. The worker reports into the mailbox on
    its own threads; the listeners are called on the message thread, from
    start() and tick(). */
class BatchSession
{
public:
    /** Called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A batch was handed to the worker, its settings taken. */
        virtual void batchStarted() {}

        /** The worker has ended the batch; its end may not be shown yet. */
        virtual void batchFinished() {}

        /** The batch's end is shown: its whole log and its closing text. */
        virtual void batchShown() {}
    };

    /** What a batch converts, and to what. */
    struct Request
    {
        juce::String inputText; // the input list's text
        juce::StringArray givenFolders; // the folders dropped or chosen with the list
        juce::String outputFolder; // empty: each output next to its input
        int sampleRate = 44100;
        int bitsPerSample = 16;
        int numChannels = 1;
    };

    /** What changed since the last tick. */
    struct Snapshot
    {
        /** The run state to show now (Converting, Finished), or -1: the
            end of a batch waits until its whole log is taken. */
        int runState = -1;

        juce::StringArray lines;
        std::vector<LogLine::Kind> kinds;

        /** The input list lines whose mark changed, by their index in the
            list as it was at Start. */
        std::vector<std::pair<int, EntryMark>> marks;

        /** With Finished: the status row's text, the log's closing text,
            and where the batch wrote (none if it wrote nothing). */
        juce::String statusText;
        juce::String closingText;
        juce::File folderToOpen;

        /** While the batch is showing: the bar's value and text. */
        bool showingProgress = false;
        double progress = 0.0;
        juce::String progressText;
    };

    explicit BatchSession (const InputPaths& rules);

    /** Stops a batch of its own and waits for the worker: the worker
        reports into this session's mailbox. */
    ~BatchSession();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Hands a batch to the worker. Only while isRunning() is false, or
        once the last batch has posted its end. */
    void start (const Request& request);

    /** Asks the batch to stop; the files in progress are abandoned. */
    void stop();

    /** True while the worker runs a batch of this session's. */
    bool isRunning() const;

    /** True from start() until the batch's end is shown. */
    bool isShowing() const noexcept { return showing; }

    /** The worker has posted its end, but its log is still going in. */
    bool isEndPending() const noexcept { return pendingRunState == Finished; }

    /** Takes up to `maxLines` log lines and everything else reported. */
    Snapshot tick (int maxLines);

    /** What the worker reports into; tests report into it as the worker does. */
    BatchOwner& getReports() noexcept { return mailbox; }

    /** The progress bar's text: entries finished of the total, the share of
        the work, the time left and the names of the files in flight. */
    static juce::String describeProgress (int entriesDone, int entriesTotal, double fractionOfWork, std::optional<double> secondsLeft, const juce::StringArray& namesInFlight);

    /** "m:ss" or "h:mm:ss" for a duration, rounded up to whole seconds. */
    static juce::String formatTimeLeft (double seconds);

    /** The mailbox's total while the worker is still walking folders. */
    static constexpr int walkingEntries = -1;

private:
    struct FoundEntries;

    void loadFoundEntries();
    void endShown (Snapshot& snapshot);
    void fillProgress (Snapshot& snapshot);

    BatchMailbox mailbox;
    BatchTracker tracker;
    const InputPaths rules;
    juce::ListenerList<Listener> listeners;

    std::shared_ptr<FoundEntries> found;
    bool showing = false;
    bool finishTold = false;
    int pendingRunState = -1;
    BatchTally tally;
    bool tallyKnown = false;
    juce::String outputFolder;
    double startMs = 0.0;
    TimeLeftEstimate timeLeft;

    JUCE_DECLARE_NON_COPYABLE (BatchSession)
};
