/*
 * Builds the progress text in order of importance: count and percentage, then the time left, then
 * file names if columns remain.
 */
#include "ProgressLine.h"

#include "TerminalColumns.h"

#include <cmath>

juce::String ProgressLine::formatSeconds (double seconds)
{
    // Rounded up, so 0.2 shows as 0:01 and 124.3 becomes 125, shown as 2:05; negative times count
    // as 0.
    const auto whole = (juce::int64) std::ceil (juce::jmax (0.0, seconds));
    const auto hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    const auto twoDigits = [] (juce::int64 value)
    { return juce::String (value).paddedLeft ('0', 2); };

    if (hours > 0)
        return juce::String (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (rest);

    return juce::String (minutes) + ":" + twoDigits (rest);
}

juce::String ProgressLine::make (const State& state, int columns)
{
    auto text = TRANS ("converting") + " " + juce::String (state.entriesDone) + " / " + juce::String (state.entriesKnown);
    const auto share = juce::jlimit (0.0, 1.0, state.shareOfWork);
    // Rounded down, so 99.9% shows as 99 and 100% appears only once the share is 1.
    text << " (" << juce::String ((int) std::floor (share * 100.0)) << "%)";

    if (state.secondsLeft.has_value() && share < 1.0)
        text << ", " << TRANS ("%s left").replace ("%s", formatSeconds (*state.secondsLeft));

    const auto fixed = TerminalColumns::cut (text, columns);

    // If the cut changed the text, no column is left for names.
    if (state.inFlight.isEmpty() || fixed != text)
        return fixed;

    // The count says how far the run is; the names only fill what is left.
    static constexpr const char* beforeNames = ": ";
    const auto room = columns - TerminalColumns::of (text) - (int) std::strlen (beforeNames);

    // Cut names need three columns for the dots and one for a character.
    if (room < 4)
        return text;

    return text + beforeNames + TerminalColumns::cut (state.inFlight.joinIntoString (", "), room);
}
