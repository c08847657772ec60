#include "BatchRun.h"

#include "ConversionWork.h"
#include "ConvertToWav.h"
#include "DisplayText.h"
#include "EntryCheck.h"
#include "EntryPath.h"
#include "LogLine.h"
#include "OutputName.h"
#include "PathCalls.h"
#include "StoppableTask.h"
#include "TemporaryOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace
{
// How long after a stop a conversion may take to return before it is taken
// for one stuck in a read; any other notices the stop within a block.
constexpr auto leaveBehindAfter = std::chrono::seconds (2);

// Conversion threads of every batch that have not returned.
std::atomic<int> threadsAlive { 0 };

BatchRun::StartOrder defaultStartOrder()
{
    const auto* order = std::getenv ("SONDREL_ORDER");
    return order != nullptr && std::strcmp (order, "list") == 0 ? BatchRun::StartOrder::listed : BatchRun::StartOrder::largestFirst;
}

std::atomic<BatchRun::StartOrder> startOrder { defaultStartOrder() };

/** How the log names an entry: as given, or a URI as its path, with U+FFFD
    for bytes that are no text. */
juce::String shownOf (const juce::String& entry, const FilePath& path)
{
    return entry.startsWithIgnoreCase ("file:") && path.isAbsolute() ? path.toDisplayText() : entry;
}

/** Counts a conversion in flight for as long as it lives. */
class InFlight
{
public:
    explicit InFlight (std::atomic<int>& counter) : count (counter) { ++count; }
    ~InFlight() { --count; }

private:
    std::atomic<int>& count;
};
} // namespace

/** Lets the converter see a stop request between blocks and passes its
    progress on, for the thread (slot) converting the entry. */
class BatchRun::EntryObserver : public ConversionObserver
{
public:
    EntryObserver (BatchRun& batchToTell, int slotToUse)
        : batch (batchToTell), slot (slotToUse)
    {
    }

    bool shouldStop() const override { return batch.stopping(); }

    void conversionProgress (double fractionDone) override
    {
        batch.slotFractions[(size_t) slot] = fractionDone;
        batch.reportProgress();
    }

    // Each file in flight keeps about a core busy: a long file decodes in
    // pieces only on the cores the others leave.
    // Files about to start count as in flight, so the first of a batch does
    // not take the cores the others are about to fill.
    int getSpareThreads() const override
    {
        const auto toStart = juce::jmax (0, (int) batch.chains.size() - (int) batch.nextChain.load());
        return getDefaultFilesAtOnce() - juce::jmin (batch.numSlots, batch.filesInFlight.load() + toStart);
    }

    bool prepareOutputFolder (const FilePath& folder) override { return batch.makeOutputFolder (folder); }

    bool copiesInTargetForm() const override { return batch.hasOutputFolder(); }

private:
    BatchRun& batch;
    const int slot;
};

/** One pass of a conversion thread through the gate to the owner; false
    once the threads still running have been left behind. */
class BatchRun::OwnerCall
{
public:
    explicit OwnerCall (BatchRun& batchToCall) : batch (batchToCall)
    {
        const std::lock_guard<std::mutex> guard (batch.gateLock);
        open = ! batch.gateClosed;

        if (open)
            ++batch.ownerCallsUnderWay;
    }

    ~OwnerCall()
    {
        if (! open)
            return;

        const std::lock_guard<std::mutex> guard (batch.gateLock);
        --batch.ownerCallsUnderWay;
        batch.gateIdle.notify_all();
    }

    explicit operator bool() const noexcept { return open; }

private:
    BatchRun& batch;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (OwnerCall)
};

BatchRun::BatchRun (const juce::StringArray& inputs, const juce::StringArray& baseFolders, Settings settingsToUse, BatchOwner& ownerToTell, std::function<bool()> stopCheck, ConvertFile convertFileWith)
    : settings (settingsToUse),
      outputFolder (settings.outputFolder.isEmpty() ? FilePath() : EntryPath::toPath (settings.outputFolder)),
      suffix (OutputName::makeSuffix (settings.sampleRate, settings.bitsPerSample, settings.numChannels)),
      owner (ownerToTell),
      shouldStop (std::move (stopCheck)),
      convertFile (std::move (convertFileWith))
{
    if (convertFile == nullptr)
        convertFile = [target = settings] (juce::AudioFormatManager& formats, const FilePath& input, const FilePath& output, ConversionObserver& observer)
        { return convertToWav (formats, input, output, (float) target.sampleRate, target.bitsPerSample, target.numChannels, &observer); };

    entries.reserve ((size_t) inputs.size());

    for (int i = 0; i < inputs.size(); ++i)
    {
        Entry entry;
        entry.input = inputs[i];
        entry.refusal = EntryCheck::refusal (entry.input);

        if (entry.refusal.has_value())
        {
            // Its line names it by its start: the rest is no name, and may
            // be megabytes of one.
            if (*entry.refusal == ConversionOutcome::entryTooLong)
                entry.input = entry.input.substring (0, 60) + "...";

            entry.shown = entry.input;
            entries.push_back (std::move (entry));
            continue;
        }

        entry.path = EntryPath::toPath (entry.input);
        entry.shown = shownOf (entry.input, entry.path);

        // A relative path would be resolved against the working directory,
        // which means nothing to someone who typed it into a window.
        if (entry.path.isAbsolute())
            entry.output = OutputName::makePath (entry.path, suffix, outputFolder, EntryPath::toPath (baseFolders[i]));

        entries.push_back (std::move (entry));
    }

    if (settings.claims != nullptr)
    {
        buildChains (*settings.claims);
    }
    else
    {
        OutputClaims ownClaims;
        buildChains (ownClaims);
    }
}

int BatchRun::getDefaultFilesAtOnce()
{
    return juce::jmax (1, (int) std::thread::hardware_concurrency());
}

void BatchRun::setStartOrder (StartOrder order)
{
    startOrder = order;
}

bool BatchRun::anyThreadsLeft() noexcept
{
    return threadsAlive.load() > 0;
}

bool BatchRun::stopping() const
{
    if (stopSeen.load())
        return true;

    if (! shouldStop())
        return false;

    stopSeen = true;
    return true;
}

void BatchRun::buildChains (OutputClaims& claims)
{
    // The chain that last wrote (or will write) each output path.
    std::map<std::string, size_t> chainWriting;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& entry = entries[i];

        if (entry.output.isEmpty())
        {
            chains.push_back ({ i });
            continue;
        }

        const auto outputKey = OutputClaims::keyOf (entry.output);
        const auto inputKey = OutputClaims::keyOf (entry.path);
        std::vector<size_t> mustFollow;

        // The same file under another spelling (x.flac, ./x.flac) is no
        // clash: it follows the first and finds its output there.
        if (const auto other = claims.claim (entry.output, entry.path, entry.input))
            entry.sameOutputAs = shownOf (*other, EntryPath::toPath (*other));

        for (const auto& key : { outputKey, inputKey })
            if (const auto found = chainWriting.find (key); found != chainWriting.end())
                mustFollow.push_back (found->second);

        size_t chain;

        if (mustFollow.empty())
        {
            chain = chains.size();
            chains.push_back ({});
        }
        else
        {
            // Waiting on two chains: they become one, in input order.
            chain = mustFollow.front();

            if (mustFollow.size() == 2 && mustFollow[1] != chain)
            {
                const auto kept = juce::jmin (mustFollow[0], mustFollow[1]);
                const auto dropped = juce::jmax (mustFollow[0], mustFollow[1]);
                auto& merged = chains[kept];
                merged.insert (merged.end(), chains[dropped].begin(), chains[dropped].end());
                std::sort (merged.begin(), merged.end());
                chains[dropped].clear();
                chain = kept;

                for (auto& writer : chainWriting)
                    if (writer.second == dropped)
                        writer.second = kept;
            }
        }

        chains[chain].push_back (i);
        chainWriting[outputKey] = chain;
    }
}

void BatchRun::weighEntries()
{
    // The input's size stands for its audio: reading the lengths would mean
    // opening every file first. Entries that fail at once still count a
    // little, so a batch of them moves the bar too.
    constexpr double leastWeight = 64.0 * 1024.0;
    totalWeight = 0.0;

    // Read off this thread: a look at a file on a share that stopped
    // answering never returns, and a Stop must not wait for it. Stopped,
    // the batch starts nothing, and sizes do not matter.
    std::vector<FilePath> paths;
    paths.reserve (entries.size());

    for (const auto& entry : entries)
        paths.push_back (entry.output.isEmpty() ? FilePath() : entry.path);

    std::function<std::vector<juce::int64>()> readSizes = [paths = std::move (paths)]
    {
        std::vector<juce::int64> found;
        found.reserve (paths.size());

        for (const auto& path : paths)
            found.push_back (path.isEmpty() ? 0 : PathCalls::sizeOf (path));

        return found;
    };

    const auto sizes = runUnlessStopped (
        std::move (readSizes), [this]
        { return stopping(); },
        threadsAlive);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].weight = juce::jmax (leastWeight, sizes.has_value() ? (double) (*sizes)[i] : 0.0);
        entries[i].work = ConversionWork::of (entries[i].path, entries[i].weight);
        totalWeight += entries[i].weight;
    }
}

void BatchRun::orderChains()
{
    chainOrder.resize (chains.size());
    std::iota (chainOrder.begin(), chainOrder.end(), size_t { 0 });

    // With no more chains than threads, all start at once anyway.
    if (startOrder.load() == StartOrder::listed || chains.size() <= (size_t) numSlots)
        return;

    // A chain's files run one after the other: its work is their sum. Ties
    // keep the list's order.
    std::vector<double> work (chains.size(), 0.0);

    for (size_t chain = 0; chain < chains.size(); ++chain)
        for (const auto index : chains[chain])
            work[chain] += entries[index].work;

    std::stable_sort (chainOrder.begin(), chainOrder.end(), [&work] (size_t a, size_t b)
                      { return work[a] > work[b]; });
}

void BatchRun::run (int filesAtOnce)
{
    numSlots = juce::jlimit (1, juce::jmax (1, (int) chains.size()), filesAtOnce);
    slotFractions = std::make_unique<std::atomic<double>[]> ((size_t) numSlots);
    slotWeights = std::make_unique<std::atomic<double>[]> ((size_t) numSlots);
    slotEntries = std::make_unique<std::atomic<std::int64_t>[]> ((size_t) numSlots);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        slotFractions[(size_t) slot] = 0.0;
        slotWeights[(size_t) slot] = 0.0;
        slotEntries[(size_t) slot] = -1;
    }

    weighEntries();
    orderChains();

    reportProgress();

    // Every conversion runs on a thread of its own, which holds the batch:
    // one stuck in a read can be left behind.
    auto self = shared_from_this();
    threadsRunning = numSlots;
    std::vector<std::thread> threads;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto convert = [self, slot]() mutable
        {
            self->convertChains (slot);

            {
                const std::lock_guard<std::mutex> guard (self->threadsLock);
                --self->threadsRunning;
                self->threadEnded.notify_all();
            }

            // Nothing of the batch may outlive the count.
            self.reset();
            --threadsAlive;
        };

        ++threadsAlive;

        try
        {
            threads.emplace_back (convert);
        }
        catch (const std::system_error&)
        {
            // No thread to be had: this one converts those chains itself.
            convert();
        }
    }

    // Threads that ended are joined; only those left behind are let go. A
    // thread of ours still ending as the process exits can hang that exit
    // under Wine.
    const auto allEnded = waitForThreads();

    for (auto& thread : threads)
    {
        if (allEnded)
            thread.join();
        else
            thread.detach();
    }

    BatchTally tally;

    // After a stop, what finished after a gap still gets its line, in order,
    // and so does every entry that never started.
    {
        const std::lock_guard<std::mutex> guard (reportLock);

        for (auto& entry : entries)
            endEntry (entry);

        for (; nextToReport < entries.size(); ++nextToReport)
        {
            reportEntry (entries[nextToReport]);
        }

        for (const auto& entry : entries)
        {
            if (entry.finished)
            {
                tally.add (entry.outcome);

                if (LogLine::kindOf (entry.outcome) == LogLine::Kind::written && tally.firstWritten.isEmpty())
                    tally.firstWritten = entry.output.toEntryText();
            }
            else
                ++tally.notStarted;
        }
    }

    // The folders' sync waits on the disk too: after a stop, no longer
    // than a conversion is waited for. A folder made for an output that
    // never came (stopped, or failed) goes first: the output folder holds
    // nothing empty of this run's.
    std::function<bool()> sync = [self]
    {
        self->folders.removeEmptyMade();
        self->folders.syncAll();
        return true;
    };

    std::optional<std::chrono::steady_clock::time_point> stoppedAt;
    const std::function<bool()> waitedLongEnough = [this, &stoppedAt]
    {
        if (! stopping())
            return false;

        const auto now = std::chrono::steady_clock::now();
        stoppedAt = stoppedAt.value_or (now);
        return now - *stoppedAt >= leaveBehindAfter;
    };

    runUnlessStopped (std::move (sync), waitedLongEnough, threadsAlive);

    owner.appendLog (tally.describe(), LogLine::Kind::summary);
    owner.setTally (tally);
}

bool BatchRun::waitForThreads()
{
    std::unique_lock<std::mutex> guard (threadsLock);
    const auto allEnded = [this]
    { return threadsRunning == 0; };

    // The stop flag wakes nothing here: it is looked at a few times a second.
    while (! threadEnded.wait_for (guard, std::chrono::milliseconds (50), allEnded))
        if (stopping())
            break;

    if (threadEnded.wait_for (guard, leaveBehindAfter, allEnded))
        return true;

    guard.unlock();
    leaveBehindThoseRunning();
    return false;
}

void BatchRun::leaveBehindThoseRunning()
{
    {
        std::unique_lock<std::mutex> gate (gateLock);
        gateClosed = true;
        gateIdle.wait (gate, [this]
                       { return ownerCallsUnderWay == 0; });
    }

    const std::lock_guard<std::mutex> guard (reportLock);
    leftBehind = true;

    // The file a thread left behind is converting comes to nothing: once its
    // read returns, it sees the stop and removes what it wrote.
    for (int slot = 0; slot < numSlots; ++slot)
        if (const auto index = slotEntries[(size_t) slot].load(); index >= 0 && ! entries[(size_t) index].finished)
        {
            entries[(size_t) index].outcome = ConversionOutcome::stopped;
            entries[(size_t) index].finished = true;
        }
}

void BatchRun::convertChains (int slot)
{
    while (! stopping())
    {
        const auto next = nextChain++;

        if (next >= chainOrder.size())
            return;

        for (const auto index : chains[chainOrder[next]])
        {
            if (stopping())
                return;

            slotWeights[(size_t) slot] = entries[index].weight;
            slotEntries[(size_t) slot] = (std::int64_t) index;
            ConversionResult written;
            const auto outcome = convertEntry (entries[index], slot, written);
            slotFractions[(size_t) slot] = 0.0;
            slotWeights[(size_t) slot] = 0.0;
            finishEntry (index, outcome, written);
            slotEntries[(size_t) slot] = -1;
        }
    }
}

ConversionOutcome BatchRun::convertEntry (const Entry& entry, int slot, ConversionResult& written)
{
    if (entry.refusal.has_value())
        return *entry.refusal;

    if (entry.output.isEmpty())
        return ConversionOutcome::notAbsolutePath;

    if (entry.sameOutputAs.isNotEmpty())
        return ConversionOutcome::sameOutputAsAnotherInput;

    if (settings.dryRun)
        return lookAt (entry);

    // The list keeps a folder in which nothing was found to convert, so
    // that the log can say so.
    if (PathCalls::kindOf (entry.path) == PathCalls::Kind::folder)
        return ConversionOutcome::noAudioFilesInFolder;

    const auto folder = entry.output.getParent();
    folders.prepare (folder);

    if (TemporaryOutput::inspectTarget (entry.output) == TemporaryOutput::TargetState::taken)
        return ConversionOutcome::outputExists;

    EntryObserver observer (*this, slot);
    const InFlight inFlight (filesInFlight);
    juce::AudioFormatManager* formats = nullptr;

    {
        const OwnerCall call (*this);

        if (! call)
            return ConversionOutcome::stopped;

        owner.setEntryStarted (DisplayText::escapeControls (entry.shown));
        formats = &owner.getFormatManager();
    }

    const auto result = convertFile (*formats, entry.path, entry.output, observer);
    const auto outcome = result.outcome;
    written = result;

    if (LogLine::kindOf (outcome) == LogLine::Kind::written)
        folders.noteWritten (folder);

    return outcome;
}

bool BatchRun::hasOutputFolder() const noexcept
{
    return settings.outputFolder.isNotEmpty();
}

ConversionOutcome BatchRun::lookAt (const Entry& entry)
{
    switch (PathCalls::kindOf (entry.path))
    {
        case PathCalls::Kind::missing:
            return ConversionOutcome::noSuchFile;
        case PathCalls::Kind::folder:
            return ConversionOutcome::noAudioFilesInFolder;
        case PathCalls::Kind::notRegular:
            return ConversionOutcome::notRegularFile;
        case PathCalls::Kind::tooLong:
            return ConversionOutcome::pathTooLong;
        case PathCalls::Kind::unreachable:
            return ConversionOutcome::cannotRead;
        case PathCalls::Kind::regularFile:
            break;
    }

    // As the conversion would find it: an old empty file is replaced.
    switch (TemporaryOutput::inspectTarget (entry.output))
    {
        case TemporaryOutput::TargetState::taken:
            return ConversionOutcome::outputExists;
        case TemporaryOutput::TargetState::unfinished:
            return ConversionOutcome::outputUnfinished;
        case TemporaryOutput::TargetState::free:
        case TemporaryOutput::TargetState::leftover:
            break;
    }

    return ConversionOutcome::written;
}

bool BatchRun::makeOutputFolder (const FilePath& folder)
{
    // Next to its input, the folder is the input's own.
    return ! hasOutputFolder() || folders.make (folder);
}

void BatchRun::finishEntry (size_t index, ConversionOutcome outcome, const ConversionResult& written)
{
    {
        const std::lock_guard<std::mutex> guard (reportLock);
        const OwnerCall call (*this);

        // Its line was given when it was left behind.
        if (leftBehind || ! call)
            return;

        entries[index].outcome = outcome;
        entries[index].frames = written.frames;
        entries[index].stream = written.stream;
        entries[index].loopsDropped = written.loopsDropped;
        entries[index].chunksTooLarge = written.chunksTooLarge;
        entries[index].coverLeftOut = written.coverLeftOut;
        entries[index].finished = true;
        finishedWeight = finishedWeight.load() + entries[index].weight;
        ++entriesDone;
        endEntry (entries[index]);

        // A finished entry waits for the ones before it.
        for (; nextToReport < entries.size() && entries[nextToReport].finished; ++nextToReport)
            reportEntry (entries[nextToReport]);
    }

    reportProgress();
}

EntryReport BatchRun::reportOf (const Entry& entry) const
{
    return { entry.shown, entry.output.toDisplayText(), entry.path, entry.output, entry.outcome, entry.finished, entry.frames, settings.sampleRate, entry.sameOutputAs };
}

void BatchRun::endEntry (Entry& entry)
{
    if (entry.ended)
        return;

    entry.ended = true;
    owner.entryEnded (reportOf (entry));
}

void BatchRun::reportEntry (const Entry& entry)
{
    const auto report = reportOf (entry);
    owner.reportEntry (report);

    if (entry.finished)
        owner.appendLog (LogLine::make (entry.shown, report.output, entry.outcome, entry.stream, report.sameOutputAs, entry.coverLeftOut)
                             + LogLine::carriedChunkNotes (entry.outcome, entry.loopsDropped, entry.chunksTooLarge),
                         LogLine::kindOf (entry.outcome));
    else
        owner.appendLog (LogLine::makeNotStarted (entry.shown), LogLine::Kind::failed);
}

void BatchRun::reportProgress()
{
    const OwnerCall call (*this);

    if (! call)
        return;

    double inProgress = 0.0, workInProgress = 0.0;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto fraction = slotFractions[(size_t) slot].load (std::memory_order_relaxed);
        inProgress += fraction;
        workInProgress += fraction * slotWeights[(size_t) slot].load (std::memory_order_relaxed);
    }

    owner.setProgress (entriesDone.load(), (int) entries.size(), inProgress);

    if (totalWeight > 0.0)
        owner.setWorkDone (juce::jlimit (0.0, 1.0, (finishedWeight.load() + workInProgress) / totalWeight));
}
