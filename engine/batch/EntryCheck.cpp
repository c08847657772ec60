/*
 * Judges an entry by its bytes alone, without asking the file system.
 */
#include "EntryCheck.h"

#include <cstring>

std::optional<ConversionOutcome> EntryCheck::refusal (const char* bytes, size_t size)
{
    if (size == 0 || std::memchr (bytes, 0, size) != nullptr)
        return ConversionOutcome::emptyEntry;

    if (size > longestEntryBytes)
        return ConversionOutcome::entryTooLong;

    return std::nullopt;
}

std::optional<ConversionOutcome> EntryCheck::refusal (const juce::String& entry)
{
    // The byte count excludes the terminating NUL, which would otherwise get every entry refused.
    return refusal (entry.toRawUTF8(), entry.getNumBytesAsUTF8());
}
