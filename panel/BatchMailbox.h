#pragma once

#include "BatchOwner.h"

#include <atomic>
#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>

/** What the batch worker reports to the window, kept until the window's
    refresh timer takes it: log lines with their kinds, the run state, the
    tally, the progress and the entry last started.

    Threads: the BatchOwner calls come from the worker's conversion threads
    and only store (under a lock, or in atomics); take(), getProgress() and
    clear() are called on the message thread. Nothing here touches a
    widget. */
class BatchMailbox : public BatchOwner
{
public:
    BatchMailbox();

    // BatchOwner
    juce::AudioFormatManager& getFormatManager() override { return formatManager; }
    void appendLog (const juce::String& line, LogLine::Kind kind) override;
    void setRunState (int newState) override;
    void setProgress (int entriesDone, int entriesTotal, double fractionInProgress) override;
    void setWorkDone (double fractionOfBatch) override;
    void setEntryStarted (const juce::String& entry) override;
    void setTally (const BatchTally& tally) override;
    void entryEnded (const EntryReport& report) override;

    /** A start or an end of one entry, in the order they happened. */
    struct EntryEvent
    {
        juce::String entry; // as the worker names it
        bool ended = false;
        ConversionOutcome outcome = ConversionOutcome::stopped;
        bool started = true;
        juce::String sameOutputAs; // the other input whose output name it has
    };

    /** What arrived since the last take. */
    struct Reports
    {
        /** The run state posted last, or -1 when none was. It is taken
            before the lines: every line posted before it is in `lines` or
            still waiting (`moreLines`). */
        int runState = -1;

        juce::StringArray lines;
        std::vector<LogLine::Kind> kinds;

        /** Lines are still waiting beyond those taken. */
        bool moreLines = false;

        /** The tally, once the worker posted it. */
        bool hasTally = false;
        BatchTally tally;

        /** Every start and end since the last take. */
        std::vector<EntryEvent> entryEvents;
    };

    /** Takes the run state, the tally and up to `maxLines` log lines. */
    Reports take (int maxLines);

    struct Progress
    {
        int entriesDone = 0;
        int entriesTotal = 0;
        double fractionInProgress = 0.0;
        double workDone = -1.0; // -1: the worker gave no weights
        juce::String entryStarted; // the entry whose conversion began last
    };

    Progress getProgress() const;

    /** Forgets everything before a new batch; `entriesTotal` starts the
        progress at 0 of that many. Only while the worker is not running. */
    void clear (int entriesTotal);

private:
    juce::AudioFormatManager formatManager;

    juce::CriticalSection lock;
    int runState = -1;
    juce::StringArray lines;
    std::vector<LogLine::Kind> kinds;
    int firstUntaken = 0;
    bool hasTally = false;
    BatchTally tally;
    juce::String entryStarted;
    std::vector<EntryEvent> entryEvents;

    std::atomic<int> progressDone { 0 };
    std::atomic<int> progressTotal { 0 };
    std::atomic<double> progressFraction { 0.0 };
    std::atomic<double> progressWork { -1.0 };

    JUCE_DECLARE_NON_COPYABLE (BatchMailbox)
};
