#pragma once

#include "BatchOwner.h"
#include "ConversionOutcome.h"
#include "OutputFolders.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

/** One batch: its entries, converted several at a time, and their log lines
    passed on in input order.

    Entries that must not run side by side (two that name the same output,
    or one that reads another's output) form a chain, converted one after
    the other by one thread, so the later one still finds what the earlier
    one left. Chains are taken in order of their first entry.

    Threads: construct it and call run() on one thread; run() starts the
    other conversion threads itself and returns once all have ended. The
    owner's functions are called from any of them, never two at a time.
    `shouldStop` is polled from all of them. */
class BatchRun
{
public:
    struct Settings
    {
        int sampleRate = 0, bitsPerSample = 0, numChannels = 0;

        /** Empty: each output next to its input. Otherwise the folder every
            output goes into (OutputName), with sub-folders made as needed. */
        juce::String outputFolder = {};
    };

    /** `baseFolders` holds, at an entry's index, the folder that entry's
        sub-folders are kept from under the output folder; an entry past its
        end, or with an empty one, has none. */
    BatchRun (const juce::StringArray& entries, const juce::StringArray& baseFolders, Settings settings, BatchOwner& owner, std::function<bool()> shouldStop);

    /** Converts every entry, at most `filesAtOnce` at a time, until done or
        stopped. The owner has had every line when it returns. */
    void run (int filesAtOnce);

    /** How many files this machine converts at a time by default: one per
        hardware thread. */
    static int getDefaultFilesAtOnce();

private:
    struct Entry
    {
        juce::String input; // as given
        juce::String shown; // as the log shows it: the input, or a URI's path with U+FFFD for bytes that are no text
        FilePath path; // the file it names (EntryPath)
        FilePath output;
        std::optional<ConversionOutcome> refusal; // an entry that names no file (EntryCheck)
        ConversionOutcome outcome = ConversionOutcome::stopped;
        bool finished = false;
        juce::int64 frames = 0; // of the output written
        double weight = 0.0; // the entry's share of the batch's work
    };

    void weighEntries();

    class EntryObserver;

    void buildChains();
    void convertChains (int slot);
    ConversionOutcome convertEntry (const Entry& entry, int slot, juce::int64& framesWritten);
    void finishEntry (size_t index, ConversionOutcome outcome, juce::int64 frames);
    /** The owner's report and log line for an entry; under reportLock. */
    void reportEntry (const Entry& entry);
    bool makeOutputFolder (const FilePath& folder);
    void reportProgress();
    bool stopping() const { return shouldStop(); }

    std::vector<Entry> entries;
    std::vector<std::vector<size_t>> chains;
    const Settings settings;
    const FilePath outputFolder;
    const juce::String suffix;
    BatchOwner& owner;
    const std::function<bool()> shouldStop;
    OutputFolders folders;

    std::atomic<size_t> nextChain { 0 };
    std::atomic<int> entriesDone { 0 };

    // The fraction done of the file each thread is converting, and that
    // file's weight; unused slots 0.
    std::unique_ptr<std::atomic<double>[]> slotFractions, slotWeights;
    std::atomic<int> filesInFlight { 0 };
    int numSlots = 0;
    double totalWeight = 0.0;
    std::atomic<double> finishedWeight { 0.0 };

    // Guards the entries' outcomes, the owner's log and nextToReport.
    std::mutex reportLock;
    size_t nextToReport = 0;
};
