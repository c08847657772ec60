#include "CarriedChunks.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Where a bext chunk's fields are: the text fields, the time reference as
// two 32-bit halves, the version; the coding history after the fixed part.
constexpr size_t bextTimeReference = 256 + 32 + 32 + 10 + 8;
constexpr size_t bextFixedSize = 602;

uint32_t get32 (const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

void put32 (uint8_t* p, uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (v >> (8 * i));
}

/** A 32-bit position on the output's grid; it only shrinks or grows by the
    rate's ratio, so one beyond 32 bits is held at the largest. */
uint32_t rescale32 (uint32_t position, const CarriedChunks::Target& t) noexcept
{
    return (uint32_t) juce::jmin ((juce::int64) 0xffffffffLL, CarriedChunks::rescale (position, t.inputRate, t.outputRate));
}

void writeChunk (juce::MemoryOutputStream& out, const char* id, const void* data, size_t size)
{
    out.write (id, 4);
    out.writeInt ((int) (uint32_t) size);
    out.write (data, size);

    if ((size & 1) != 0)
        out.writeByte (0);
}

juce::MemoryBlock makeBext (const juce::MemoryBlock& body, const CarriedChunks::Target& t)
{
    if (body.getSize() < bextFixedSize)
        return {};

    const auto* p = static_cast<const uint8_t*> (body.getData());
    const auto reference = (juce::int64) (((uint64_t) get32 (p + bextTimeReference + 4) << 32) | get32 (p + bextTimeReference));
    // A reference past int64 is no real time of day: kept as it is.
    const auto rescaled = reference >= 0 ? (uint64_t) CarriedChunks::rescale (reference, t.inputRate, t.outputRate) : (uint64_t) reference;

    juce::MemoryBlock fixed (p, bextFixedSize);
    auto* f = static_cast<uint8_t*> (fixed.getData());
    put32 (f + bextTimeReference, (uint32_t) rescaled);
    put32 (f + bextTimeReference + 4, (uint32_t) (rescaled >> 32));

    juce::MemoryOutputStream out;
    out << fixed;

    // The history is lines of ASCII ending in CR LF; what follows its first
    // zero is padding.
    const auto* history = reinterpret_cast<const char*> (p + bextFixedSize);
    const auto historySize = body.getSize() - bextFixedSize;
    const auto* zero = static_cast<const char*> (std::memchr (history, 0, historySize));
    const auto kept = zero != nullptr ? (size_t) (zero - history) : historySize;
    out.write (history, kept);

    if (kept > 0 && (kept < 2 || history[kept - 2] != '\r' || history[kept - 1] != '\n'))
        out.write ("\r\n", 2);

    const auto line = "A=PCM,F=" + juce::String (t.outputRate) + ",W=" + juce::String (t.bitsPerSample)
                      + ",M=" + (t.numChannels == 1 ? "mono" : "stereo") + ",T=Sondrel\r\n";
    out.write (line.toRawUTF8(), line.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}

/** The positions of the cue points by their names, at the input's rate. */
std::map<uint32_t, uint32_t> cuePositions (const juce::MemoryBlock& body)
{
    std::map<uint32_t, uint32_t> positions;
    const auto* p = static_cast<const uint8_t*> (body.getData());

    if (body.getSize() < 4)
        return positions;

    const auto count = juce::jmin ((size_t) get32 (p), (body.getSize() - 4) / 24);

    for (size_t i = 0; i < count; ++i)
        positions.emplace (get32 (p + 4 + 24 * i), get32 (p + 4 + 24 * i + 4));

    return positions;
}

juce::MemoryBlock makeCue (const juce::MemoryBlock& body, const CarriedChunks::Target& t)
{
    if (body.getSize() < 4)
        return {};

    // The count is a claim: only the points there are.
    const auto count = juce::jmin ((size_t) get32 (static_cast<const uint8_t*> (body.getData())), (body.getSize() - 4) / 24);
    juce::MemoryBlock out (body.getData(), 4 + 24 * count);
    auto* p = static_cast<uint8_t*> (out.getData());
    put32 (p, (uint32_t) count);

    for (size_t i = 0; i < count; ++i)
    {
        auto* point = p + 4 + 24 * i;
        put32 (point + 4, rescale32 (get32 (point + 4), t)); // the position
        put32 (point + 20, rescale32 (get32 (point + 20), t)); // the offset in the data
    }

    return out;
}

juce::MemoryBlock makeAdtl (const juce::MemoryBlock& body, const std::map<uint32_t, uint32_t>& cues, const CarriedChunks::Target& t)
{
    juce::MemoryOutputStream out;
    out.write ("adtl", 4);
    const auto* p = static_cast<const uint8_t*> (body.getData());
    const auto size = body.getSize();

    for (size_t at = 4; at + 8 <= size;)
    {
        const auto* id = reinterpret_cast<const char*> (p + at);
        const auto itemSize = juce::jmin ((size_t) get32 (p + at + 4), size - at - 8);
        juce::MemoryBlock item (p + at + 8, itemSize);

        if (std::memcmp (id, "ltxt", 4) == 0 && itemSize >= 8)
        {
            auto* q = static_cast<uint8_t*> (item.getData());
            const auto length = get32 (q + 4);
            const auto found = cues.find (get32 (q));
            // From its cue point's position: the region ends where it did.
            const auto start = found != cues.end() ? (juce::int64) found->second : 0;
            const auto end = CarriedChunks::rescale (start + length, t.inputRate, t.outputRate);
            const auto rescaled = end - CarriedChunks::rescale (start, t.inputRate, t.outputRate);
            put32 (q + 4, (uint32_t) juce::jmin ((juce::int64) 0xffffffffLL, rescaled));
        }

        char name[5] = {};
        std::memcpy (name, id, 4);
        writeChunk (out, name, item.getData(), item.getSize());
        at += 8 + itemSize + (itemSize & 1);
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock makeSmpl (const juce::MemoryBlock& body, const CarriedChunks::Target& t, int& dropped)
{
    constexpr size_t fixedSize = 36, loopSize = 24;

    if (body.getSize() < fixedSize)
        return {};

    const auto* p = static_cast<const uint8_t*> (body.getData());
    const auto claimed = (size_t) get32 (p + 28);
    const auto count = juce::jmin (claimed, (body.getSize() - fixedSize) / loopSize);
    const auto loopsEnd = fixedSize + loopSize * count;
    // The sampler's own data follows the loops; what is there of it.
    const auto samplerData = juce::jmin ((size_t) get32 (p + 32), body.getSize() - loopsEnd);

    juce::MemoryBlock fixed (p, fixedSize);
    auto* f = static_cast<uint8_t*> (fixed.getData());

    // Nanoseconds per frame, to the nearest.
    put32 (f + 8, (uint32_t) ((1000000000LL + t.outputRate / 2) / t.outputRate));

    juce::MemoryOutputStream loops;

    for (size_t i = 0; i < count; ++i)
    {
        juce::MemoryBlock loop (p + fixedSize + loopSize * i, loopSize);
        auto* l = static_cast<uint8_t*> (loop.getData());
        const auto start = CarriedChunks::rescale (get32 (l + 8), t.inputRate, t.outputRate);
        const auto end = CarriedChunks::rescale (get32 (l + 12), t.inputRate, t.outputRate);

        // The end is the loop's last frame: it must be one of the output's.
        if (end < start || (t.outputFrames >= 0 && end >= t.outputFrames))
        {
            ++dropped;
            continue;
        }

        put32 (l + 8, (uint32_t) start);
        put32 (l + 12, (uint32_t) end);
        loops << loop;
    }

    put32 (f + 28, (uint32_t) (loops.getDataSize() / loopSize));
    put32 (f + 32, (uint32_t) samplerData);

    juce::MemoryOutputStream out;
    out << fixed << loops.getMemoryBlock();
    out.write (p + loopsEnd, samplerData);
    return out.getMemoryBlock();
}
} // namespace

juce::int64 CarriedChunks::rescale (juce::int64 position, juce::int64 inputRate, juce::int64 outputRate) noexcept
{
    if (position <= 0 || inputRate <= 0 || outputRate <= 0 || inputRate == outputRate)
        return juce::jmax ((juce::int64) 0, position);

    // As the frame count is: floor in integers, the product held in 128 bits.
    __extension__ typedef unsigned __int128 Wide;
    const auto rescaled = (Wide) position * (Wide) outputRate / (Wide) inputRate;
    constexpr auto largest = (Wide) 9000000000000000000LL;
    return (juce::int64) (rescaled < largest ? rescaled : largest);
}

CarriedChunks::Made CarriedChunks::make (const std::vector<std::pair<std::string, juce::MemoryBlock>>& chunks, const Target& target)
{
    Made made;

    if (target.inputRate <= 0 || target.outputRate <= 0)
        return made;

    std::map<uint32_t, uint32_t> cues;

    for (const auto& [id, body] : chunks)
        if (id == "cue ")
            cues = cuePositions (body);

    juce::MemoryOutputStream out;

    // In a fixed order, bext first: broadcast tools look for it early.
    for (const auto* kind : { "bext", "iXML", "cue ", "LIST", "smpl" })
    {
        const auto found = std::find_if (chunks.begin(), chunks.end(), [kind] (const auto& chunk)
                                         { return chunk.first == kind; });

        if (found == chunks.end())
            continue;

        const auto& [id, body] = *found;
        juce::MemoryBlock carried;

        if (id == "bext")
            carried = makeBext (body, target);
        else if (id == "iXML")
            carried = body;
        else if (id == "cue ")
            carried = makeCue (body, target);
        else if (id == "LIST")
            carried = makeAdtl (body, cues, target);
        else if (id == "smpl")
            carried = makeSmpl (body, target, made.loopsDropped);

        if (! carried.isEmpty())
            writeChunk (out, id.c_str(), carried.getData(), carried.getSize());
    }

    made.bytes = out.getMemoryBlock();
    return made;
}
