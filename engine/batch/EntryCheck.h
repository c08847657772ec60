#pragma once

#include "ConversionOutcome.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What makes an entry no path at all, whichever front end sends it:
    nothing (which would resolve to the working folder), a NUL byte (where
    the system would end the name, so a different file would be opened), or
    more bytes than any path can hold, even written as a file URI.

    Pure: callable from any thread. */
class EntryCheck
{
public:
    /** The longest path the system takes, in UTF-8 bytes: PATH_MAX on Linux,
        32,767 UTF-16 units of up to three bytes each on Windows. */
#if JUCE_WINDOWS
    static constexpr size_t longestPathBytes = 32767 * 3;
#else
    static constexpr size_t longestPathBytes = 4096;
#endif

    /** The longest entry that may still name a path: a file URI spells a
        byte as three ("%20"), with its scheme, a host and quotes around. */
    static constexpr size_t longestEntryBytes = 3 * longestPathBytes + 64;

    /** emptyEntry or entryTooLong where the entry names no file; else none. */
    static std::optional<ConversionOutcome> refusal (const char* bytes, size_t size);
    static std::optional<ConversionOutcome> refusal (const juce::String& entry);
};
