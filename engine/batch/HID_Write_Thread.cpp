#include "HID_Write_Thread.h"

#include "BatchRun.h"
#include "RunState.h"

#include <unordered_set>

HID_Write_Thread writeThread;

namespace
{
const juce::String arrow ("    =>    ");
const juce::String gap ("    ");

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

juce::String HID_Write_Thread::makeSuffix (int rate, int bits, int channels)
{
    return juce::String::formatted ("_%d_%d_%d.wav", rate, bits, channels);
}

juce::String HID_Write_Thread::makeOutputPath (const juce::String& inputPath, const juce::String& suffix)
{
    const auto fullPath = juce::File (inputPath).getFullPathName();
    const auto lastSeparator = fullPath.lastIndexOfChar (juce::File::getSeparatorChar());
    const auto lastDot = fullPath.lastIndexOfChar ('.');

    const auto stem = lastDot > lastSeparator ? fullPath.substring (0, lastDot) : fullPath;
    return stem + suffix;
}

juce::String HID_Write_Thread::makeLogLine (const juce::String& entry, const juce::String& outputPath, ConversionOutcome outcome)
{
    if (outcome == ConversionOutcome::written)
        return entry + arrow + outputPath;

    const auto reason = TRANS (getOutcomeReasonKey (outcome));

    // Only a file that is there gets an arrow: the output written, or the
    // one that was already at its name.
    if (outcome == ConversionOutcome::outputExists)
        return entry + arrow + outputPath + gap + reason;

    return entry + gap + reason;
}

juce::String HID_Write_Thread::makeNotStartedLine (const juce::String& entry)
{
    return entry + gap + TRANS ("not started: stopped");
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
