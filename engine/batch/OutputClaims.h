#pragma once

#include "FilePath.h"

#include <cstdint>
#include <juce_core/juce_core.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** The output paths the inputs of one run have claimed, whatever batch of
    the run each came in: of two inputs with one output name, the name is
    the first's, whatever becomes of it, and the later is not converted.
    The same file given twice (x.flac and ./x.flac) is not a second input:
    it may have its own output name.

    A run may have hundreds of thousands of entries: each claim's bytes
    (the output's key and the entry that claimed it) are held once, in one
    buffer, and found through a table of indices into it.

    One thread at a time. */
class OutputClaims
{
public:
    /** What a path is compared by: its bytes, or where file names ignore
        case, its full path lower-cased. */
    static std::string keyOf (const FilePath& path);

    /** Claims `output` for the file `input`, given as `entry` (the entry's
        text, which EntryPath turns into `input`). Gives nothing where the
        name was free or is this file's already; otherwise the entry, as
        given, of the other input that has it. */
    std::optional<juce::String> claim (const FilePath& output, const FilePath& input, const juce::String& entry);

    /** How many output names are claimed. */
    size_t size() const noexcept { return claims.size(); }

private:
    struct Claim
    {
        size_t start = 0; // in bytes: the output's key, then the entry
        std::uint32_t keyLength = 0, entryLength = 0;
    };

    std::string_view keyAt (const Claim& claim) const noexcept;
    juce::String entryAt (const Claim& claim) const;
    /** The slot that holds the claim of `key`, or the empty one it would go in. */
    size_t slotFor (std::string_view key) const noexcept;
    void grow();

    std::string bytes;
    std::vector<Claim> claims;
    std::vector<std::uint32_t> slots; // an index into claims plus one; 0: empty
};
