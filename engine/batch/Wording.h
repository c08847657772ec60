#pragma once

#include <juce_core/juce_core.h>

/** How translated texts are put together. The joining marks are texts of
    the tables too: Chinese joins with full-width marks and no spaces
    ("已写入：3，没有转换：1"), English with ASCII marks and a space
    ("written: 3, not converted: 1"). */
struct Wording
{
    /** The translation of a key written in UTF-8 with characters beyond
        ASCII ("Save log…"): TRANS would take its bytes for Latin-1. */
    static juce::String translateUtf8 (const char* key);

    /** "label: value". */
    static juce::String labelled (const juce::String& label, const juce::String& value);

    /** "a, b, c". */
    static juce::String list (const juce::StringArray& parts);

    /** "text (note)". */
    static juce::String aside (const juce::String& text, const juce::String& note);

    /** `text` and then `next` after a space, or straight after a text that
        ends in a full-width mark, which has its own room. */
    static juce::String followedBy (const juce::String& text, const juce::String& next);

    /** A count with its noun: `one` for 1 ("1 file"), else `many` with %d
        replaced ("2 files", "0 files"). Both are keys of the tables. */
    static juce::String count (int number, const char* one, const char* many);
};
