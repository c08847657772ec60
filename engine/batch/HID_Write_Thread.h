#pragma once

#include "BatchOwner.h"
#include "EntryWalk.h"
#include "OutputClaims.h"

#include <atomic>
#include <juce_core/juce_core.h>

/** The batch worker: converts the entries of one batch on a thread of its
    own, several files at a time (see BatchRun), and reports each outcome,
    in input order, and the end of the batch to its owner.

    Any front end fills it the same way: the entries, each one's base
    folder where it came from a folder the user gave, the target and the
    output folder.

    Threads: the message thread sets `owner`, `inputFiles`,
    `inputBaseFolders` and the settings only while the thread is not running, then calls startThread();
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

    /** Asks a running batch to end and waits at most `milliseconds` for it
        to; false if it is still running (a read stuck in the kernel, which
        no flag reaches). */
    bool stopWithin (int milliseconds);

    /** The whole batch. run() calls it on the worker's thread; tests call it
        directly on their own. */
    void runBatch();

    BatchOwner* owner = nullptr;
    juce::StringArray inputFiles;

    /** For the entry of inputFiles at the same index, the folder its
        sub-folders are kept from under `outputFolder`: the parent of the
        folder the user gave, so that folder's own name is kept too. Empty,
        or missing past the end: the output goes straight into
        `outputFolder`. Unused without one. */
    juce::StringArray inputBaseFolders;

    /** Empty: each output next to its input. Otherwise the folder every
        output of the batch goes into (OutputName). */
    juce::String outputFolder;

    /** Where set, run first, on a thread of its own (EntryWalk): the
        entries and base folders it finds replace `inputFiles` and
        `inputBaseFolders`. A stop during the walk leaves it behind, and
        `inputFiles` as they were are each reported not started. Set like
        `inputFiles`; the batch clears it. */
    EntryWalk::Walk findEntries;

    std::atomic<bool> stopRequested { false };
    int sampleRate = 0;
    int bitsPerSample = 0;
    int numChannels = 0;

    /** Only look: each output name told, nothing written (BatchRun). */
    bool dryRun = false;

    /** Where set, the output names the run's earlier batches claimed, to
        which this batch's are added: a front end that runs one list as
        several batches (the command line's standard input) sets it for
        all of them. Unset, the batch is a run of its own. Set it like the
        settings; it must outlive the batches it is set for. */
    OutputClaims* claims = nullptr;

    /** How many files are converted at a time; 0 means one per hardware
        thread. Set it like the settings, between batches. */
    int filesAtOnce = 0;

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE (HID_Write_Thread)
};

/** The program's one batch worker. */
extern HID_Write_Thread writeThread;
