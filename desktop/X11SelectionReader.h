#pragma once

#include "TextLines.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** Takes the text of an X11 selection (the clipboard) whole, however large:
    the owner's property is read to its end, and an owner that sends it in
    pieces (the INCR protocol) is followed piece by piece until its empty
    last piece. JUCE's own reading stops at 400 KB and knows no pieces.
    What arrives goes into the text's lines a slice or a piece at a time, so
    the read holds the text once, as the input list will, never as one more
    copy of the whole; an owner that sends too much, or too slowly, is given
    up on at a limit of size and of time.

    Uses a display connection and a hidden window of its own, so it may run
    on any thread, and the message thread stays free to answer when this
    program itself owns the selection. Does nothing useful elsewhere than
    on X11 (outcome noDisplay). */
class X11SelectionReader
{
public:
    enum class Outcome
    {
        text, ///< the whole text is in Result::text
        nothing, ///< no owner, or no text to have: nothing to paste
        noDisplay, ///< no X display to ask
        ownedHere, ///< this program owns it: JUCE has the text at hand
        incomplete ///< an owner answered only in part, too slowly, too much, or not in UTF-8
    };

    struct Result
    {
        Outcome outcome = Outcome::nothing;
        /** The whole text, finished (with outcome text only). */
        TextLines text;
    };

    struct Options
    {
        /** Asked in order; the first that has text gives it. */
        juce::StringArray selections { "CLIPBOARD", "PRIMARY" };
        /** The longest wait for the owner's answer, and for each piece. */
        int replyTimeoutMs = 3000;
        /** The longest the whole read may take. An owner that drips its
            pieces just inside the reply timeout would otherwise hold the
            paste without end; a local transfer of the largest text takes a
            few seconds. */
        int overallTimeoutMs = 60000;
        /** More than this is refused rather than held in memory. */
        size_t maxBytes = (size_t) 512 << 20;
        /** A text with a longer line is refused: a line is a path, and
            even Windows' longest path (32,767 UTF-16 units) is shorter; a
            line of hundreds of megabytes is too much to lay out. */
        size_t maxLineBytes = (size_t) 128 << 10;
        /** An X display name; empty for $DISPLAY. */
        juce::String displayName;
        /** A window that JUCE made for this program (0: none). A selection
            owned through the same connection is not asked for: JUCE would
            answer on the message thread, which may be too busy to. */
        unsigned long windowOfThisProgram = 0;
    };

    /** True if two X resource ids belong to the same client. Every server
        gives each client a block of at least 2^18 ids, so ids in different
        blocks of that size are different clients' (a program would need a
        quarter of a million resources to spill over into the next). */
    static bool isSameClient (unsigned long a, unsigned long b) noexcept { return a != 0 && b != 0 && (a >> 18) == (b >> 18); }

    /** Blocks until the text is in, the owner fails or a limit is reached,
        or `cancelled` becomes true (then the outcome is incomplete). */
    static Result read (const Options& options, const std::atomic<bool>* cancelled = nullptr);
};
