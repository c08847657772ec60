/*
 * Sorts conversion outcomes into counters and words the sums for the log and the status row. add()
 * takes one outcome and addCounts() merges a whole tally; describe() and statusText() then read
 * the counters, through total() first. add() leaves notStarted and firstWritten alone, so its
 * caller has to fill those in.
 */
#include "BatchTally.h"

#include "Wording.h"

#include <algorithm>
#include <iterator>

void BatchTally::add (ConversionOutcome outcome)
{
    // copied and stoppedEntries are subsets that total() leaves out, so their cases raise two
    // counters: one copied and one stopped entry give written 1, notConverted 1, total 2.
    switch (getOutcomeKind (outcome))
    {
        case OutcomeKind::copied:
            ++copied;
            ++written;
            break;
        case OutcomeKind::written:
            ++written;
            break;
        case OutcomeKind::alreadyThere:
            ++alreadyThere;
            break;
        case OutcomeKind::exists:
            ++exists;
            break;
        case OutcomeKind::stopped:
            ++stoppedEntries;
            ++notConverted;
            break;
        case OutcomeKind::notConverted:
        case OutcomeKind::outputFailure:
            ++notConverted;
            break;
    }
}

bool BatchTally::isOutputFailure (ConversionOutcome outcome) noexcept
{
    return getOutcomeKind (outcome) == OutcomeKind::outputFailure;
}

void BatchTally::addCounts (const BatchTally& other) noexcept
{
    written += other.written;
    copied += other.copied;
    alreadyThere += other.alreadyThere;
    exists += other.exists;
    notConverted += other.notConverted;
    stoppedEntries += other.stoppedEntries;
    notStarted += other.notStarted;

    // The earlier path wins, so tallies must be added in input order.
    if (firstWritten.isEmpty())
        firstWritten = other.firstWritten;
}

juce::String BatchTally::describe() const
{
    if (total() == 0)
        return TRANS ("nothing to convert");

    // The same words as the status row's: "already there" is an output
    // found at its name, never an input already in the target format.
    juce::StringArray parts;

    // The first element spells out the pair type, which the bare braces after it need. NEEDS_TRANS
    // only marks the text for translation; TRANS looks it up in the loop.
    for (const auto& [key, count] : { std::pair<const char*, int> { NEEDS_TRANS ("written"), written },
                                      { NEEDS_TRANS ("already in the target format"), alreadyThere },
                                      { NEEDS_TRANS ("already there"), exists },
                                      { NEEDS_TRANS ("not converted"), notConverted },
                                      { NEEDS_TRANS ("not started"), notStarted } })
        if (count > 0)
            parts.add (Wording::labelled (TRANS (key), juce::String (count)));

    return Wording::list (parts);
}

juce::String BatchTally::statusText() const
{
    if (total() == 0)
        return TRANS ("nothing to convert");

    // Must come before the notDone() test, which counts stopped entries too. Past this point
    // notStarted is 0, so the list below has no need of it.
    if (wasStopped())
        return TRANS ("stopped");

    // alreadyThere is not part of notDone(): two such entries alone give "all done".
    if (notDone() == 0)
        return TRANS ("all done");

    // An output that was already there is no failure: it is named apart, so
    // that a second run over a folder does not read as a list of errors.
    juce::StringArray parts;

    for (const auto& [key, count] : { std::pair<const char*, int> { NEEDS_TRANS ("%d written"), written },
                                      { NEEDS_TRANS ("%d already there"), exists },
                                      { NEEDS_TRANS ("%d not converted"), notConverted } })
        if (count > 0)
            parts.add (TRANS (key).replace ("%d", juce::String (count)));

    return TRANS ("done: %s").replace ("%s", Wording::list (parts));
}
