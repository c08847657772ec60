/*
 * Collects what the worker reports and hands it over in batches when the window asks. Log lines,
 * run state, tally and entry events are stored under one lock and leave through take(), while the
 * progress figures are atomics that getProgress() reads without using them up. clear() puts both
 * groups back to their starting values for the next batch.
 */
#include "BatchMailbox.h"

#include "AudioFormats.h"

BatchMailbox::BatchMailbox()
{
    registerAudioFormats (formatManager);
}

void BatchMailbox::appendLog (const juce::String& line, LogLine::Kind kind)
{
    const juce::ScopedLock guard (lock);
    // Both lists grow under the same lock, so an index means the same line in each; take() relies
    // on this.
    lines.add (line);
    kinds.push_back (kind);
}

void BatchMailbox::setRunState (int newState)
{
    const juce::ScopedLock guard (lock);
    // A state not yet taken is overwritten: the window sees the latest one.
    runState = newState;
}

void BatchMailbox::setProgress (int entriesDone, int entriesTotal, double fractionInProgress)
{
    progressFraction = fractionInProgress;
    progressTotal = entriesTotal;
    // The count is stored last and getProgress() loads it first, so a new count is not paired with
    // an older total or fraction.
    progressDone = entriesDone;
}

void BatchMailbox::setWorkDone (double fractionOfBatch)
{
    progressWork = fractionOfBatch;
}

void BatchMailbox::setEntryStarted (const juce::String& entry)
{
    const juce::ScopedLock guard (lock);
    entryStarted = entry;
    EntryEvent started;
    started.entry = entry;
    entryEvents.push_back (started);
}

void BatchMailbox::entryEnded (const EntryReport& report)
{
    const juce::ScopedLock guard (lock);
    entryEvents.push_back ({ report.input, true, report.outcome, report.started, report.sameOutputAs });
}

void BatchMailbox::setTally (const BatchTally& newTally)
{
    const juce::ScopedLock guard (lock);
    tally = newTally;
    hasTally = true;
}

BatchMailbox::Reports BatchMailbox::take (int maxLines)
{
    Reports reports;
    const juce::ScopedLock guard (lock);

    reports.runState = std::exchange (runState, -1);
    reports.hasTally = std::exchange (hasTally, false);
    // Copied even when nothing new was posted, so hasTally must be checked first.
    reports.tally = tally;
    reports.entryEvents.swap (entryEvents);

    // With 250 lines waiting and maxLines at 100, three calls take 100, 100 and 50; the last finds
    // nothing more and empties the lists. A negative maxLines takes none.
    const auto count = juce::jmin (juce::jmax (0, maxLines), lines.size() - firstUntaken);
    reports.lines = juce::StringArray (lines.strings.begin() + firstUntaken, count);
    reports.kinds.assign (kinds.begin() + firstUntaken, kinds.begin() + firstUntaken + count);
    firstUntaken += count;
    reports.moreLines = firstUntaken < lines.size();

    // Everything taken: let the lines go, so a long batch keeps its log in
    // the view only.
    if (! reports.moreLines)
    {
        lines.clearQuick();
        kinds.clear();
        firstUntaken = 0;
    }

    return reports;
}

BatchMailbox::Progress BatchMailbox::getProgress() const
{
    Progress progress;
    progress.entriesDone = progressDone.load();
    progress.entriesTotal = progressTotal.load();
    progress.fractionInProgress = progressFraction.load();
    progress.workDone = progressWork.load();

    // The name is a String, not an atomic, so reading it needs the lock.
    const juce::ScopedLock guard (lock);
    progress.entryStarted = entryStarted;
    return progress;
}

void BatchMailbox::clear (int entriesTotal)
{
    const juce::ScopedLock guard (lock);
    // A state left from the last batch would otherwise be taken as news of the new one.
    runState = -1;
    lines.clear();
    kinds.clear();
    firstUntaken = 0;
    hasTally = false;
    tally = {};
    entryStarted = {};
    entryEvents.clear();
    progressDone = 0;
    progressTotal = entriesTotal;
    progressFraction = 0.0;
    progressWork = -1.0;
}
