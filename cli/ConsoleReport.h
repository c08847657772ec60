#pragma once

#include "BatchOwner.h"
#include "JournalFile.h"
#include "TimeLeftEstimate.h"

#include <atomic>
#include <cstdio>
#include <mutex>

/** The command line's BatchOwner: each entry's line (the window's words) or
    JSON object on standard output, in input order; when standard error is
    a terminal, a progress line there (ProgressLine) over the whole run,
    drawn over in place; at the end, the run's counts there.

    Threads: the worker calls appendLog and reportEntry one at a time,
    setProgress and setEntryStarted from any conversion thread; writing is
    under one lock. The main thread reads the counts between batches. */
class ConsoleReport : public BatchOwner
{
public:
    /** `journal` may be null; it must outlive the report. `dryRun`: an
        output that would be written is told as free. */
    ConsoleReport (std::FILE* output, std::FILE* progress, bool json, bool showProgress, JournalFile* journal = nullptr, bool dryRun = false);
    ~ConsoleReport() override;

    juce::AudioFormatManager& getFormatManager() override { return formats; }
    void appendLog (const juce::String& line, LogLine::Kind kind) override;
    void reportEntry (const EntryReport& report) override;
    void entryEnded (const EntryReport& report) override;
    void setRunState (int) override {}
    void setProgress (int entriesDone, int entriesTotal, double fractionInProgress) override;
    void setWorkDone (double fractionOfBatch) override;
    void setEntryStarted (const juce::String& entry) override;
    void setTally (const BatchTally& tally) override;

    /** One JSON object, without its line break. */
    static std::string toJson (const EntryReport& report, bool dryRun = false);

    /** The outcome's word in the JSON: written, already-in-target-format,
        exists, not-converted, stopped or not-started. */
    static const char* outcomeWord (const EntryReport& report);

    /** The outcome's stable code in the JSON (getOutcomeReasonCode), or
        not_started. */
    static const char* reasonCode (const EntryReport& report);

    /** Writes what is buffered; the progress line stays. */
    void flush();

    /** At the end of the run: the summary (summaryOf) written over the
        progress line, or, without one, the progress line cleared; either
        way none is left behind. */
    void finish (bool withSummary);

    /** The closing line: the window's status text for the counts of all
        the run's batches, with each count where that text has none
        ("all done (written: 5)"). */
    static juce::String summaryOf (const BatchTally& tally);

    int getEntriesReported() const noexcept { return reported; }
    bool anyNotConverted() const noexcept { return notConverted > 0; }

    /** Of the entries not converted, those whose output could not be
        written (BatchTally::isOutputFailure). */
    int getOutputsNotWritten() const noexcept { return outputsNotWritten; }

private:
    void writeLine (const std::string& text);
    void drawProgress();
    void pauseMidFileForTests();

    juce::AudioFormatManager formats;
    std::FILE* const output;
    std::FILE* const progress;
    const bool json, showProgress;
    JournalFile* const journal;
    const bool dryRun;

    // Both standard output and standard error are the terminal: a line of
    // the log goes over the progress line, which is then drawn again below.
    const bool outputOnTerminal;

    std::mutex writing;
    std::atomic<int> reported { 0 }, notConverted { 0 }, outputsNotWritten { 0 };
    std::atomic<double> workDone { 0.0 };

    // Under `writing`: the run so far, the batches before this one in the tally.
    BatchTally runTally;
    int entriesBefore = 0, entriesDone = 0, entriesTotal = 0;
    juce::StringArray inFlight; // the names shown, in the order they started
    TimeLeftEstimate timeLeft;
    double startMs = 0.0, lastProgressMs = 0.0;
    juce::String lastDrawn;
    bool progressShown = false;
};
