#include "HID_Write_Thread.h"

#include "ConvertToWav.h"
#include "RunState.h"

HID_Write_Thread writeThread;

namespace
{
const juce::String arrow ("    =>    ");
const juce::String gap ("    ");

/** Lets the converter see a stop request between blocks and passes its
    progress on to the owner. */
class EntryObserver : public ConversionObserver
{
public:
    EntryObserver (HID_Write_Thread& workerToWatch, BatchOwner& ownerToTell, int done, int total)
        : worker (workerToWatch), owner (ownerToTell), entriesDone (done), entriesTotal (total)
    {
    }

    bool shouldStop() const override
    {
        return worker.stopRequested.load() || worker.threadShouldExit();
    }

    void conversionProgress (double fractionDone) override
    {
        owner.setProgress (entriesDone, entriesTotal, fractionDone);
    }

private:
    HID_Write_Thread& worker;
    BatchOwner& owner;
    const int entriesDone, entriesTotal;
};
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

    const auto rate = sampleRate;
    const auto bits = bitsPerSample;
    const auto channels = numChannels;
    stopRequested = false;
    const auto suffix = makeSuffix (rate, bits, channels);

    const auto total = inputFiles.size();
    auto done = 0;

    while (! inputFiles.isEmpty() && ! threadShouldExit() && ! stopRequested.load())
    {
        const auto entry = inputFiles[0];
        inputFiles.remove (0);

        owner->setProgress (done, total, 0.0);

        juce::String outputPath;
        ConversionOutcome outcome;

        // A relative path would be resolved against the working directory,
        // which means nothing to someone who typed it into a window.
        if (! juce::File::isAbsolutePath (entry))
        {
            outcome = ConversionOutcome::notAbsolutePath;
        }
        else
        {
            outputPath = makeOutputPath (entry, suffix);

            if (juce::File (outputPath).exists())
            {
                outcome = ConversionOutcome::outputExists;
            }
            else
            {
                EntryObserver observer (*this, *owner, done, total);
                outcome = convertToWav (owner->getFormatManager(), entry, outputPath, (float) rate, bits, channels, &observer).outcome;
            }
        }

        owner->appendLog (makeLogLine (entry, outputPath, outcome));
        ++done;
        owner->setProgress (done, total, 0.0);

        if (stopRequested.load() || threadShouldExit())
            break;

        wait (waitTimeMs);
    }

    inputFiles.clear();
    owner->setRunState (Finished);
}
