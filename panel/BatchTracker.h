#pragma once

#include "BatchTally.h"
#include "ConversionOutcome.h"
#include "EntryMark.h"

#include <juce_core/juce_core.h>
#include <unordered_map>
#include <utility>
#include <vector>

/** What the window shows of one batch's entries, from the worker's reports:
    each input list line's mark, the entries finished (in whatever order
    they finish), the names of those in flight, and the closing text.

    It knows an entry by the text the worker names it by (as shown, its
    control characters escaped where the start is reported); the input
    list line it came from is given with the batch's entries.

    Message thread only; plain data, no widget. */
class BatchTracker
{
public:
    /** Forgets the last batch. Until `setEntries`, each entry is taken to
        be the line of the same index's own. */
    void begin (const juce::StringArray& entries, const std::vector<int>& lines);

    /** The batch's entries, once its folders are walked, each with its line. */
    void setEntries (const juce::StringArray& entries, const std::vector<int>& lines);

    /** An entry's conversion began; `shown` as the worker reports a start. */
    void entryStarted (const juce::String& shown);

    /** An entry ended; `shown` as the worker reports an end, `otherEntry`
        the input whose output name it has, if that is why it failed. */
    void entryEnded (const juce::String& shown, ConversionOutcome outcome, bool started, const juce::String& otherEntry = {});

    /** The sum of the fractions done of the entries in flight. */
    void setFractionInFlight (double sum);

    /** The batch is over: whatever was still to do stays undone. */
    void finish();

    /** The lines whose mark changed since the last call, with their marks. */
    std::vector<std::pair<int, EntryMark>> takeChangedMarks();

    /** The mark a line shows now. */
    EntryMark markOf (int line) const;

    /** Entries ended so far, each counted once, in any order. */
    int entriesEnded() const noexcept { return ended; }

    /** The file names of the entries in flight, the longest running first. */
    juce::StringArray namesInFlight() const;

    /** The log's last words for a finished batch: the "all done" text only
        when every entry was written or already in the target form,
        otherwise what needs attention; translated, on lines of its own. */
    static juce::String closingText (const BatchTally& tally);

    /** The text a batch names an entry by: the path of a URI, the start of
        an entry longer than any path. */
    static juce::String shownTextOf (const juce::String& entry);

private:
    enum class Stage
    {
        waiting,
        inFlight,
        ended
    };

    struct Entry
    {
        int line = -1;
        Stage stage = Stage::waiting;
        EntryMark::State result = EntryMark::State::none;
        juce::String reason;
    };

    void index();
    void noteChanged (const Entry& entry);
    std::vector<Entry*> entriesNamed (const juce::String& key);

    std::vector<Entry> entries;
    juce::StringArray names;
    // An entry listed twice is one conversion: its report marks both lines.
    std::unordered_map<std::string, std::vector<size_t>> byShown, byStarted;
    std::vector<size_t> inFlightOrder;
    std::unordered_map<int, std::vector<size_t>> entriesOfLine;
    std::vector<int> changedLines;
    int ended = 0;
    double fractionInFlight = 0.0;
};
