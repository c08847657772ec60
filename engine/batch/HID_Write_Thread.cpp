#include "HID_Write_Thread.h"

#include "BatchRun.h"
#include "EntryCheck.h"
#include "RunState.h"

#include <unordered_set>
#include <utility>

HID_Write_Thread writeThread;

namespace
{
/** Keeps the first of entries that are the same text with the same base
    folder where it places the output, in linear time: a batch may have
    100,000 entries. The bases stay at their entries' indices. Names that
    differ only in case are two entries, each with its line: one file where
    names ignore case (the second then finds the first's output), two in a
    folder that keeps case. */
void removeRepeatedEntries (juce::StringArray& entries, juce::StringArray& bases, bool basesCount)
{
    std::unordered_set<std::string> seen;
    seen.reserve ((size_t) entries.size());
    juce::StringArray keptEntries, keptBases;
    keptEntries.ensureStorageAllocated (entries.size());
    keptBases.ensureStorageAllocated (entries.size());

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];

        // Entries that name no file are not one file twice: each keeps its
        // line, and a long one's text is only its start.
        if (EntryCheck::refusal (entry).has_value())
        {
            keptEntries.add (entry);
            keptBases.add (bases[i]);
            continue;
        }

        auto key = basesCount ? entry + juce::String::charToString (0) + bases[i] : entry;

        if (seen.insert (key.toStdString()).second)
        {
            keptEntries.add (entry);
            keptBases.add (bases[i]);
        }
    }

    entries.swapWith (keptEntries);
    bases.swapWith (keptBases);
}
} // namespace

HID_Write_Thread::HID_Write_Thread()
    : juce::Thread ("HID_Write_Thread")
{
}

HID_Write_Thread::~HID_Write_Thread()
{
    stopAndWait();
}

void HID_Write_Thread::stopAndWait()
{
    if (! isThreadRunning())
        return;

    stopRequested = true;
    signalThreadShouldExit();
    notify();

    // Killing the thread could leave a lock held or a file half-written; the
    // converter looks at the stop flag between blocks, so this is quick.
    waitForThreadToExit (-1);
}

bool HID_Write_Thread::stopWithin (int milliseconds)
{
    if (! isThreadRunning())
        return true;

    stopRequested = true;
    signalThreadShouldExit();
    notify();
    return waitForThreadToExit (milliseconds);
}

void HID_Write_Thread::run()
{
    runBatch();
}

void HID_Write_Thread::runBatch()
{
    jassert (owner != nullptr);

    stopRequested = false;
    const auto shouldStop = [this]
    { return stopRequested.load() || threadShouldExit(); };

    // Folders are walked off the message thread, and a Stop never waits
    // for a walk that takes for ever.
    if (auto walk = std::exchange (findEntries, nullptr); walk != nullptr)
        if (auto found = EntryWalk::run (std::move (walk), shouldStop))
        {
            inputFiles = std::move (found->paths);
            inputBaseFolders = std::move (found->baseFolders);
        }

    // An empty entry is not dropped but refused with a line of its own
    // (BatchRun): whatever sent it, it must never be taken for a folder.
    removeRepeatedEntries (inputFiles, inputBaseFolders, outputFolder.isNotEmpty());

    {
        const auto batch = std::make_shared<BatchRun> (inputFiles,
                                                       inputBaseFolders,
                                                       BatchRun::Settings { sampleRate, bitsPerSample, numChannels, outputFolder, dryRun, claims },
                                                       *owner,
                                                       shouldStop);
        inputFiles.clear();
        inputBaseFolders.clear();
        batch->run (filesAtOnce > 0 ? filesAtOnce : BatchRun::getDefaultFilesAtOnce());
    }

    owner->setRunState (Finished);
}
