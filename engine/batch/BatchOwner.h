#pragma once

#include "BatchTally.h"
#include "EntryReport.h"
#include "LogLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** What the batch worker needs from whoever started it: the readable formats
    and two ways to report back. The panel implements it; tests use fakes.

    The worker calls these on its conversion threads, one call at a time
    for appendLog and setRunState but setProgress from any of them at once,
    so implementations must only store the values (under a lock, or in
    atomics) and never touch a widget. */
class BatchOwner
{
public:
    virtual ~BatchOwner() = default;

    /** Read-only for the whole batch. */
    virtual juce::AudioFormatManager& getFormatManager() = 0;

    /** One finished line of the log, without its line break, and what it
        tells of its entry. */
    virtual void appendLog (const juce::String& line, LogLine::Kind kind) = 0;

    /** What became of an entry, just before its log line; in input order,
        one call at a time, like appendLog. */
    virtual void reportEntry (const EntryReport& report) { (void) report; }

    /** What became of an entry, as soon as it has ended, in the order the
        entries end rather than in input order: a record that must survive
        the process being killed. Called once per entry, one call at a
        time, on the conversion thread that ended it (or, for an entry that
        never started or was left behind, on the worker's thread at the
        batch's end); must not wait on the log. */
    virtual void entryEnded (const EntryReport& report) { (void) report; }

    /** A RunState value; the worker posts Finished once per batch. */
    virtual void setRunState (int newState) = 0;

    /** How far the batch is: entries done (out of total) plus the sum of
        the fractions done of the entries in progress (each 0 to 1, so the
        sum may exceed 1). Called often; must be cheap. */
    virtual void setProgress (int entriesDone, int entriesTotal, double fractionInProgress)
    {
        (void) entriesDone;
        (void) entriesTotal;
        (void) fractionInProgress;
    }

    /** How much of the batch's work is done, 0 to 1, with each entry
        weighed by its input's size: a long file moves the bar as it is
        converted. Called with setProgress; must be cheap. */
    virtual void setWorkDone (double fractionOfBatch) { (void) fractionOfBatch; }

    /** An entry's conversion is starting (several may be in progress at
        once); `entry` is its input as given. Called from any conversion
        thread; must be cheap. */
    virtual void setEntryStarted (const juce::String& entry) { (void) entry; }

    /** The counts of the batch's results, once, after its last log line
        (the summary) and before Finished. */
    virtual void setTally (const BatchTally& tally) { (void) tally; }
};
