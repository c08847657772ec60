#pragma once

#include "BatchOwner.h"
#include "ConversionObserver.h"
#include "ConversionOutcome.h"
#include "ConversionResult.h"
#include "OutputClaims.h"
#include "OutputFolders.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** One batch: its entries, converted several at a time, and their log lines
    passed on in input order.

    Entries that must not run side by side (two that name the same output,
    or one that reads another's output) form a chain, converted one after
    the other by one thread, so the later one still finds what the earlier
    one left. Where more chains remain than run at once, the one with the
    most work starts first (StartOrder, ConversionWork). Of two
    inputs with one output name in one run, the name is the first's,
    whatever becomes of it and whatever batch of the run it came in
    (OutputClaims): the later is not converted (sameOutputAsAnotherInput),
    so that a clash within a run is never taken for an output of an
    earlier run.

    Threads: make it with std::make_shared and call run() on one thread;
    run() starts the conversion threads itself and returns once all have
    ended, or, after a stop, once those that have not are left behind: a
    conversion looks at the stop flag between blocks, so one still running
    a while after a stop is stuck in a read that no flag reaches (a network
    share that stopped answering). Its entry is reported as stopped; the
    thread keeps the batch alive until it returns and calls nothing of the
    owner, nor `shouldStop`, again. The owner's functions are called from
    any of the threads, never two at a time. `shouldStop` is polled from
    all of them. */
class BatchRun : public std::enable_shared_from_this<BatchRun>
{
public:
    struct Settings
    {
        int sampleRate = 0, bitsPerSample = 0, numChannels = 0;

        /** Empty: each output next to its input. Otherwise the folder every
            output goes into (OutputName), with sub-folders made as needed. */
        juce::String outputFolder = {};

        /** Each entry's output name looked at, nothing read or written and
            no folder made: a name that is free comes out `written`, with no
            frames. */
        bool dryRun = false;

        /** The output names claimed by the run this batch is a part of, to
            which its own are added; looked at only while the batch is
            made. None: the batch is a run of its own. */
        OutputClaims* claims = nullptr;
    };

    /** `baseFolders` holds, at an entry's index, the folder that entry's
        sub-folders are kept from under the output folder; an entry past its
        end, or with an empty one, has none. */
    /** How one entry's file is converted, into the output path given. */
    using ConvertFile = std::function<ConversionResult (juce::AudioFormatManager& formats, const FilePath& input, const FilePath& output, ConversionObserver& observer)>;

    /** `convertFile`: convertToWav with the settings, unless given. */
    BatchRun (const juce::StringArray& entries, const juce::StringArray& baseFolders, Settings settings, BatchOwner& owner, std::function<bool()> shouldStop, ConvertFile convertFile = {});

    /** Converts every entry, at most `filesAtOnce` at a time, until done or
        stopped. The owner has had every line when it returns. */
    void run (int filesAtOnce);

    /** How many files this machine converts at a time by default: one per
        hardware thread. */
    static int getDefaultFilesAtOnce();

    /** The order in which a batch with more files than run at once starts
        them; the log keeps the list's order either way. Largest first
        (the default), the last files to start are the shortest, and the
        tail where cores stand idle is short; SONDREL_ORDER=list in the
        environment starts them in list order. */
    enum class StartOrder
    {
        listed,
        largestFirst
    };

    /** For every batch started after the call (tests, benchmarks). */
    static void setStartOrder (StartOrder order);

    /** True while a conversion thread of any batch has not returned: after
        a batch has ended, one left behind. The program must not tear down
        what it reads. */
    static bool anyThreadsLeft() noexcept;

private:
    struct Entry
    {
        juce::String input; // as given
        juce::String shown; // as the log shows it: the input, or a URI's path with U+FFFD for bytes that are no text
        FilePath path; // the file it names (EntryPath)
        FilePath output;
        std::optional<ConversionOutcome> refusal; // an entry that names no file (EntryCheck)
        juce::String sameOutputAs; // as shown, the earlier entry of the run, another input, whose output name this one has
        ConversionOutcome outcome = ConversionOutcome::stopped;
        bool finished = false;
        bool ended = false; // the owner was told (entryEnded)
        juce::int64 frames = 0; // of the output written
        ChosenStream stream; // of the input's audio streams, the one written, where it has several
        int loopsDropped = 0, chunksTooLarge = 0; // of the input's chunks carried to the output
        bool coverLeftOut = false; // of the output written
        double weight = 0.0; // the entry's share of the batch's work
        double work = 0.0; // ConversionWork, for the start order
    };

    void weighEntries();
    /** The chains in the order they are started (startOrder). */
    void orderChains();

    class EntryObserver;
    class OwnerCall;

    void buildChains (OutputClaims& claims);
    void convertChains (int slot);
    /** The outcome; of an output written, what else came of it in `written`. */
    ConversionOutcome convertEntry (const Entry& entry, int slot, ConversionResult& written);
    /** What a dry run tells of an entry: its input looked at, its output name. */
    static ConversionOutcome lookAt (const Entry& entry);
    void finishEntry (size_t index, ConversionOutcome outcome, const ConversionResult& written);
    /** The owner's report and log line for an entry; under reportLock. */
    void reportEntry (const Entry& entry);
    /** Whether the user chose a folder for the outputs: then an input in
        the target form already is copied there too. */
    bool hasOutputFolder() const noexcept;

    EntryReport reportOf (const Entry& entry) const;
    /** The owner's entryEnded, once per entry; under reportLock. */
    void endEntry (Entry& entry);
    bool makeOutputFolder (const FilePath& folder);
    void reportProgress();
    /** True if every conversion thread ended; false if some were left behind. */
    bool waitForThreads();
    void leaveBehindThoseRunning();
    bool stopping() const;

    std::vector<Entry> entries;
    std::vector<std::vector<size_t>> chains;
    std::vector<size_t> chainOrder; // chains' indices, in the order they start
    const Settings settings;
    const FilePath outputFolder;
    const juce::String suffix;
    BatchOwner& owner;
    const std::function<bool()> shouldStop;
    ConvertFile convertFile;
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

    // Guards the entries' outcomes, the owner's log, nextToReport and
    // leftBehind.
    std::mutex reportLock;
    size_t nextToReport = 0;
    bool leftBehind = false; // the threads still running were left behind

    // A conversion thread calls the owner only through an OwnerCall: once
    // the gate is closed, it calls it no more, and the calls under way have
    // returned (an owner's call never waits on a read).
    std::mutex gateLock;
    std::condition_variable gateIdle;
    bool gateClosed = false;
    int ownerCallsUnderWay = 0;

    // Once a stop is seen, shouldStop is not called again: its owner may be
    // gone while a thread left behind runs on.
    mutable std::atomic<bool> stopSeen { false };

    // The entry each thread is converting (-1: none), for the report of
    // those left behind.
    std::unique_ptr<std::atomic<std::int64_t>[]> slotEntries;

    std::mutex threadsLock;
    std::condition_variable threadEnded;
    int threadsRunning = 0;
};
