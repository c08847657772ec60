/*
 * Keeps the stage of each entry in a batch and folds the entries of an input line into one mark.
 * begin and setEntries fill the entry list and its lookup tables; entryStarted, entryEnded and
 * finish then move entries towards their end and put the lines concerned into changedLines.
 * takeChangedMarks empties that list and works out each line's mark afresh through markOf. The
 * tables and the in-flight order hold indexes into the entry list, so they are rebuilt whenever
 * the list is replaced.
 */
#include "BatchTracker.h"

#include "DisplayText.h"
#include "EntryCheck.h"
#include "EntryPath.h"
#include "LogLine.h"

namespace
{
// An entry that never started counts as stopped whatever its outcome says, so this test comes
// before the outcome is sorted by its log kind.
EntryMark::State resultOf (ConversionOutcome outcome, bool started)
{
    if (! started || outcome == ConversionOutcome::stopped)
        return EntryMark::State::stopped;

    switch (LogLine::kindOf (outcome))
    {
        case LogLine::Kind::written:
            return EntryMark::State::written;
        case LogLine::Kind::unchanged:
            return EntryMark::State::alreadyThere;
        // Both kinds leave the switch for the notConverted return below it.
        case LogLine::Kind::failed:
        case LogLine::Kind::summary:
            break;
    }

    return EntryMark::State::notConverted;
}
} // namespace

juce::String BatchTracker::shownTextOf (const juce::String& entry)
{
    // As the worker names an entry in its reports.
    if (const auto refusal = EntryCheck::refusal (entry))
        return *refusal == ConversionOutcome::entryTooLong ? entry.substring (0, 60) + "..." : entry;

    // Only a file: URI that yields an absolute path is shown as that path; other text stays as
    // typed, so that it still matches the name in the worker's reports.
    const auto path = EntryPath::toPath (entry);
    return entry.startsWithIgnoreCase ("file:") && path.isAbsolute() ? path.toDisplayText() : entry;
}

void BatchTracker::begin (const juce::StringArray& entryTexts, const std::vector<int>& lines)
{
    // The lines marked last time go back to none.
    for (const auto& [line, unused] : entriesOfLine)
        changedLines.push_back (line);

    // Reset here and not in setEntries, which may run again within the same batch once the folders
    // are walked and must not lose the count.
    ended = 0;
    fractionInFlight = 0.0;
    setEntries (entryTexts, lines);
}

void BatchTracker::setEntries (const juce::StringArray& entryTexts, const std::vector<int>& lines)
{
    // The old lines are noted before index() clears entriesOfLine. One that has no entry in the
    // new list then gets an empty mark, which wipes its old one.
    for (const auto& [line, unused] : entriesOfLine)
        changedLines.push_back (line);

    entries.clear();
    names.clear();
    entries.reserve ((size_t) entryTexts.size());

    for (int i = 0; i < entryTexts.size(); ++i)
    {
        Entry entry;
        // With fewer lines than entries, the surplus entries get -1: they are tracked and counted
        // but mark no line.
        entry.line = (size_t) i < lines.size() ? lines[(size_t) i] : -1;
        entries.push_back (entry);
        names.add (shownTextOf (entryTexts[i]));
    }

    index();
}

void BatchTracker::index()
{
    byShown.clear();
    byStarted.clear();
    entriesOfLine.clear();
    inFlightOrder.clear();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& shown = names[(int) i];
        byShown[shown.toStdString()].push_back (i);
        // Starts are reported with control characters escaped and ends without, hence two tables
        // over the same names.
        byStarted[DisplayText::escapeControls (shown).toStdString()].push_back (i);

        if (entries[i].line >= 0)
        {
            entriesOfLine[entries[i].line].push_back (i);
            changedLines.push_back (entries[i].line);
        }
    }
}

// The pointers lead into the entry list and hold only until setEntries replaces it. An unknown
// name gives an empty result.
std::vector<BatchTracker::Entry*> BatchTracker::entriesNamed (const juce::String& key)
{
    std::vector<Entry*> found;

    if (const auto it = byShown.find (key.toStdString()); it != byShown.end())
        for (const auto i : it->second)
            found.push_back (&entries[i]);

    return found;
}

void BatchTracker::entryStarted (const juce::String& shown)
{
    const auto it = byStarted.find (shown.toStdString());
    if (it == byStarted.end())
        return;

    for (const auto i : it->second)
    {
        auto& entry = entries[i];

        // A repeated start, or one for an entry already ended, changes nothing, so an index enters
        // inFlightOrder at most once.
        if (entry.stage == Stage::waiting)
        {
            entry.stage = Stage::inFlight;
            inFlightOrder.push_back (i);
            noteChanged (entry);
        }
    }
}

void BatchTracker::entryEnded (const juce::String& shown, ConversionOutcome outcome, bool started, const juce::String& otherEntry)
{
    // Counted whether or not its line is known: the worker ends each entry once.
    ++ended;

    for (auto* entry : entriesNamed (shown))
    {
        // The first result stands: a later report under the same name cannot overwrite it.
        if (entry->stage == Stage::ended)
            continue;

        entry->stage = Stage::ended;
        entry->result = resultOf (outcome, started);

        if (entry->result == EntryMark::State::notConverted)
        {
            // As its log line gives it, with the other input it clashes with.
            entry->reason = TRANS (getOutcomeReasonKey (outcome));

            if (otherEntry.isNotEmpty())
                entry->reason << " " << DisplayText::escapeControls (otherEntry);
        }

        noteChanged (*entry);
    }

    // Taking out the ended entries keeps the others in the order they started, which namesInFlight
    // relies on.
    inFlightOrder.erase (std::remove_if (inFlightOrder.begin(), inFlightOrder.end(), [this] (size_t i)
                                         { return entries[i].stage != Stage::inFlight; }),
                         inFlightOrder.end());
}

void BatchTracker::setFractionInFlight (double sum)
{
    if (sum == fractionInFlight)
        return;

    fractionInFlight = sum;

    // A new sum shifts the even share of each file in flight, so all their lines need a new mark.
    for (const auto i : inFlightOrder)
        noteChanged (entries[i]);
}

// Entries closed here are not added to the ended count, which follows the worker's end reports
// alone.
void BatchTracker::finish()
{
    for (auto& entry : entries)
    {
        if (entry.stage == Stage::ended)
            continue;

        entry.stage = Stage::ended;
        entry.result = EntryMark::State::stopped;
        noteChanged (entry);
    }

    inFlightOrder.clear();
    fractionInFlight = 0.0;
}

void BatchTracker::noteChanged (const Entry& entry)
{
    if (entry.line >= 0)
        changedLines.push_back (entry.line);
}

EntryMark BatchTracker::markOf (int line) const
{
    const auto it = entriesOfLine.find (line);
    if (it == entriesOfLine.end())
        return {};

    // The worker reports only the sum of the fractions in flight: each file
    // in flight is given its even part of it.
    const auto inFlight = inFlightOrder.size();
    const auto eachShare = inFlight > 0 ? juce::jlimit (0.0, 1.0, fractionInFlight / (double) inFlight) : 0.0;

    // One line can stand for many entries, as a folder does. A failure outranks everything, even
    // while others still run; next comes converting, then waiting, then stopped, and last written
    // before already there.
    int waiting = 0, running = 0, done = 0, stopped = 0, written = 0;
    const Entry* firstFailed = nullptr;

    for (const auto i : it->second)
    {
        const auto& entry = entries[i];

        if (entry.stage == Stage::waiting)
            ++waiting;
        else if (entry.stage == Stage::inFlight)
            ++running;
        else
        {
            ++done;
            stopped += entry.result == EntryMark::State::stopped ? 1 : 0;
            written += entry.result == EntryMark::State::written ? 1 : 0;

            if (entry.result == EntryMark::State::notConverted && firstFailed == nullptr)
                firstFailed = &entry;
        }
    }

    EntryMark mark;
    const auto count = (int) it->second.size();

    if (firstFailed != nullptr)
    {
        mark.state = EntryMark::State::notConverted;
        mark.reason = firstFailed->reason;
    }
    else if (running > 0 || (done > 0 && waiting > 0))
    {
        mark.state = EntryMark::State::converting;
        // Ended entries count as 1 and running ones as their even share. With 4 entries, 1 ended,
        // 2 running and a sum of 1.0, each share is 0.5 and the line shows (1 + 2 * 0.5) / 4 =
        // 0.5.
        mark.share = (float) juce::jlimit (0.0, 1.0, (done + running * eachShare) / count);
    }
    else if (waiting > 0)
    {
        mark.state = EntryMark::State::waiting;
    }
    else if (stopped > 0)
    {
        mark.state = EntryMark::State::stopped;
    }
    else
    {
        mark.state = written > 0 ? EntryMark::State::written : EntryMark::State::alreadyThere;
    }

    return mark;
}

std::vector<std::pair<int, EntryMark>> BatchTracker::takeChangedMarks()
{
    // Sorted first because std::unique drops only neighbouring duplicates; a line noted many times
    // since the last call is then worked out once.
    std::sort (changedLines.begin(), changedLines.end());
    changedLines.erase (std::unique (changedLines.begin(), changedLines.end()), changedLines.end());

    std::vector<std::pair<int, EntryMark>> marks;
    marks.reserve (changedLines.size());

    for (const auto line : changedLines)
        marks.emplace_back (line, markOf (line));

    changedLines.clear();
    return marks;
}

juce::StringArray BatchTracker::namesInFlight() const
{
    juce::StringArray inFlight;

    for (const auto i : inFlightOrder)
        inFlight.add (FilePath::fromText (names[(int) i]).getFileNameForDisplay());

    return inFlight;
}

juce::String BatchTracker::closingText (const BatchTally& tally)
{
    if (tally.total() == 0)
        return TRANS ("Nothing to convert.");

    // The "all done" text needs both tests: a stopped batch gets its own account even if notDone()
    // is 0.
    if (tally.notDone() == 0 && ! tally.wasStopped())
        return TRANS ("done_string").trimStart();

    juce::StringArray lines;

    if (tally.wasStopped())
        lines.add (TRANS ("Stopped: %d of %t files converted.").replace ("%d", juce::String (tally.written)).replace ("%t", juce::String (tally.total())));

    // Those a Stop ended are told by the line above.
    const auto failed = tally.notConverted - tally.stoppedEntries;

    // With 5 not converted, 3 of them ended by a Stop, this reports 2. One and many have separate
    // texts so that each can be translated whole.
    if (failed == 1)
        lines.add (TRANS ("1 file was not converted; see the log."));
    else if (failed > 1)
        lines.add (TRANS ("%d files were not converted; see the log.").replace ("%d", juce::String (failed)));

    if (tally.exists == 1)
        lines.add (TRANS ("1 output was already there and was left as it was; see the log."));
    else if (tally.exists > 1)
        lines.add (TRANS ("%d outputs were already there and were left as they were; see the log.").replace ("%d", juce::String (tally.exists)));

    return lines.joinIntoString ("\n");
}
