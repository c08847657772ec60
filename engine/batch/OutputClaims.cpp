/*
 * Gives an output name to the first input that asks for it. claim makes a key of the output path,
 * probes a hash table for it, and either answers from the claim it finds or appends key and entry
 * to a shared buffer. Slots hold claim numbers, not pointers, so they survive the buffer's
 * reallocation.
 */
#include "OutputClaims.h"

#include "EntryPath.h"

#include <functional>

std::string OutputClaims::keyOf (const FilePath& path)
{
    if (! path.isText())
        return path.getBytes();

    const auto full = path.toFile().getFullPathName();
    return (juce::File::areFileNamesCaseSensitive() ? full : full.toLowerCase()).toStdString();
}

std::optional<juce::String> OutputClaims::claim (const FilePath& output, const FilePath& input, const juce::String& entry)
{
    const auto key = keyOf (output);

    // slotFor gives 0 for a table without slots too, so the size is checked before the slot is
    // read.
    if (const auto slot = slotFor (key); slots.size() > 0 && slots[slot] != 0)
    {
        auto other = entryAt (claims[slots[slot] - 1]);

        // Rare enough to look at the other's path again rather than keep it.
        if (keyOf (EntryPath::toPath (other)) == keyOf (input))
            return std::nullopt;

        return other;
    }

    // At most half full, so that a probe ends soon.
    if ((claims.size() + 1) * 2 > slots.size())
        grow();

    const auto text = entry.toStdString();
    claims.push_back ({ bytes.size(), (std::uint32_t) key.size(), (std::uint32_t) text.size() });
    bytes += key;
    bytes += text;
    slots[slotFor (key)] = (std::uint32_t) claims.size();
    return std::nullopt;
}

std::string_view OutputClaims::keyAt (const Claim& claim) const noexcept
{
    return std::string_view (bytes).substr (claim.start, claim.keyLength);
}

juce::String OutputClaims::entryAt (const Claim& claim) const
{
    const auto* start = bytes.data() + claim.start + claim.keyLength;
    return juce::String::fromUTF8 (start, (int) claim.entryLength);
}

size_t OutputClaims::slotFor (std::string_view key) const noexcept
{
    if (slots.empty())
        return 0;

    // The table's size is a power of two.
    const auto mask = slots.size() - 1;

    // Probing for a new key ends only at an empty slot, which claim's half-full limit guarantees.
    for (auto slot = std::hash<std::string_view>() (key) & mask;; slot = (slot + 1) & mask)
        if (slots[slot] == 0 || keyAt (claims[slots[slot] - 1]) == key)
            return slot;
}

void OutputClaims::grow()
{
    // A key's slot depends on the table size, so every claim is placed afresh: 64 slots hold 32
    // claims, and the 33rd (66 > 64) brings 128.
    slots.assign (juce::jmax ((size_t) 64, slots.size() * 2), 0);

    for (size_t i = 0; i < claims.size(); ++i)
        slots[slotFor (keyAt (claims[i]))] = (std::uint32_t) (i + 1);
}
