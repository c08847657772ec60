#include "HID_Write_Thread.h"

#include "BatchRun.h"
#include "RunState.h"

#include <unordered_set>

HID_Write_Thread writeThread;

namespace
{
/** Keeps the first of entries that are the same text (ignoring case where
    file names do), in linear time: a batch may have 100,000 entries. */
void removeRepeatedEntries (juce::StringArray& entries)
{
    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    std::unordered_set<std::string> seen;
    seen.reserve ((size_t) entries.size());
    juce::StringArray kept;
    kept.ensureStorageAllocated (entries.size());

    for (const auto& entry : entries)
        if (seen.insert ((caseSensitive ? entry : entry.toLowerCase()).toStdString()).second)
            kept.add (entry);

    entries.swapWith (kept);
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

void HID_Write_Thread::run()
{
    runBatch();
}

void HID_Write_Thread::runBatch()
{
    jassert (owner != nullptr);

    // Blank entries are not files; they are dropped without a line.
    inputFiles.removeEmptyStrings (true);
    removeRepeatedEntries (inputFiles);
    stopRequested = false;

    {
        BatchRun batch (inputFiles,
                        { sampleRate, bitsPerSample, numChannels },
                        *owner,
                        [this]
                        { return stopRequested.load() || threadShouldExit(); });
        inputFiles.clear();
        batch.run (filesAtOnce > 0 ? filesAtOnce : BatchRun::getDefaultFilesAtOnce());
    }

    owner->setRunState (Finished);
}
