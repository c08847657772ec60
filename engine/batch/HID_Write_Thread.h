#pragma once

#include "BatchOwner.h"

#include <atomic>
#include <juce_core/juce_core.h>

/** The batch worker: converts the entries of one batch on a thread of its
    own, several files at a time (see BatchRun), and reports each outcome,
    in input order, and the end of the batch to its owner.

    Threads: the message thread sets `owner`, `inputFiles` and the three
    settings only while the thread is not running, then calls startThread();
    it may set `stopRequested` at any time. Everything else runs on the
    worker's thread. */
class HID_Write_Thread : public juce::Thread
{
public:
    HID_Write_Thread();
    ~HID_Write_Thread() override;

    /** Asks a running batch to end and waits until it has. The files in
        progress are abandoned at once; the thread is never killed. */
    void stopAndWait();

    /** The whole batch. run() calls it on the worker's thread; tests call it
        directly on their own. */
    void runBatch();

    BatchOwner* owner = nullptr;
    juce::StringArray inputFiles;
    std::atomic<bool> stopRequested { false };
    int sampleRate = 0;
    int bitsPerSample = 0;
    int numChannels = 0;

    /** How many files are converted at a time; 0 means one per hardware
        thread. Set it like the settings, between batches. */
    int filesAtOnce = 0;

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE (HID_Write_Thread)
};

/** The program's one batch worker. */
extern HID_Write_Thread writeThread;
