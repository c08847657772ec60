#pragma once

#include "ConversionOutcome.h"

#include <juce_core/juce_core.h>

/** What became of a batch's entries, counted by the kind of result the user
    cares about. */
struct BatchTally
{
    int written = 0; // converted, or copied into the output folder as it was
    int copied = 0; // of written, the ones copied as they were
    int alreadyThere = 0; // already in the target form (not "already there")
    int exists = 0; // the output name was taken: "already there"
    int notConverted = 0; // failed, or stopped mid-file
    int notStarted = 0; // never begun because of a Stop

    void add (ConversionOutcome outcome);

    /** True for a failure of the output's side: its folder or file could
        not be made or written (permissions, a full disk, a share gone, a
        stopped run's leftover), so another try may succeed where the input
        is fine. Any other failure is the input's, or the output's name,
        which another try would meet again. */
    static bool isOutputFailure (ConversionOutcome outcome) noexcept;

    /** Adds another batch's counts (the command line's run is several). */
    void addCounts (const BatchTally& other) noexcept;

    int total() const noexcept { return written + alreadyThere + exists + notConverted + notStarted; }

    /** Entries for which no output of theirs exists now. */
    int notDone() const noexcept { return exists + notConverted + notStarted; }

    bool wasStopped() const noexcept { return stoppedEntries + notStarted > 0; }

    /** One line for the end of the log, naming only the non-zero counts;
        translated. */
    juce::String describe() const;

    /** The status row's text for the finished batch; translated: "stopped"
        after a Stop, "all done" when every entry was written or already in
        the target form, else what happened, naming only the non-zero counts
        ("done: 3 written, 26 already there, 6 not converted"). */
    juce::String statusText() const;

    int stoppedEntries = 0; // of notConverted, the ones a Stop ended

    /** The path of the batch's first output written (or copied), in input
        order; empty if none was. */
    juce::String firstWritten;
};
