#include "HID_Write_Thread.h"

#include "BatchRun.h"
#include "RunState.h"

HID_Write_Thread writeThread;

namespace
{
const juce::String arrow ("    =>    ");
const juce::String gap ("    ");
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

    if (outputPath.isEmpty())
        return entry + gap + reason;

    return entry + arrow + outputPath + gap + reason;
}

void HID_Write_Thread::runBatch()
{
    jassert (owner != nullptr);

    // Blank entries are not files; they are dropped without a line.
    inputFiles.removeEmptyStrings (true);
    inputFiles.removeDuplicates (! juce::File::areFileNamesCaseSensitive());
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
