#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The text of the console's progress line, in the window's words:
    "converting 3 / 120 (2%), 2:05 left: a.flac, b.mp3", the entries done of
    those known so far, the share of the work, the time left once it can be
    told, and the names of the files in flight; cut to the terminal's width
    so that it never wraps.

    Pure function: callable from any thread. */
class ProgressLine
{
public:
    struct State
    {
        int entriesDone = 0, entriesKnown = 0;
        double shareOfWork = 0.0; // 0 to 1
        std::optional<double> secondsLeft;
        juce::StringArray inFlight; // the names being converted, as shown
    };

    /** At most `columns` columns (TerminalColumns): the names are cut
        first, then, on a very narrow terminal, the rest. */
    static juce::String make (const State& state, int columns);

    /** "0:42", "2:05", "3:00:01". */
    static juce::String formatSeconds (double seconds);
};
