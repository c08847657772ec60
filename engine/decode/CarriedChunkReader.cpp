#include "CarriedChunkReader.h"

#include <cstring>

namespace
{
// A real file has a few dozen chunks; a crafted one of tiny chunks ends the
// walk here rather than costing a read for every few bytes of the file.
constexpr int maxChunks = 4096;

constexpr const char* kept[] = { "bext", "iXML", "cue ", "LIST", "smpl" };

// Wave64 names its chunks by GUIDs: a chunk's four-character code, then one
// of two fixed tails (RIFF's own kinds, such as "list", take the second).
constexpr uint8_t w64Tail[12] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
constexpr uint8_t w64RiffTail[12] = { 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };

bool readExactly (juce::InputStream& stream, void* dest, int numBytes)
{
    return stream.read (dest, numBytes) == numBytes;
}

/** The kind a chunk is kept as, or an empty string. */
std::string keptKind (const char id[4])
{
    for (const auto* name : kept)
        if (std::memcmp (id, name, 4) == 0)
            return name;

    // Wave64 spells its list chunk in lower case.
    if (std::memcmp (id, "list", 4) == 0)
        return "LIST";

    return {};
}

class Walker
{
public:
    explicit Walker (juce::InputStream& s) : stream (s), fileLength (s.getTotalLength()) {}

    CarriedChunkReader::Found walk()
    {
        char form[4], type[4];

        if (! stream.setPosition (0) || ! readExactly (stream, form, 4))
            return {};

        if (std::memcmp (form, "riff", 4) == 0)
            walkWave64();
        else if (std::memcmp (form, "RIFF", 4) == 0 || std::memcmp (form, "RF64", 4) == 0 || std::memcmp (form, "BW64", 4) == 0)
        {
            stream.readInt(); // the form's size: the file's length is what counts
            if (readExactly (stream, type, 4) && std::memcmp (type, "WAVE", 4) == 0)
                walkRiff (std::memcmp (form, "RIFF", 4) != 0);
        }

        return std::move (found);
    }

private:
    void walkRiff (bool mayHaveDs64)
    {
        juce::int64 position = 12;
        juce::int64 ds64DataSize = -1;

        for (int i = 0; i < maxChunks && position + 8 <= fileLength && stream.setPosition (position); ++i)
        {
            char id[4];

            if (! readExactly (stream, id, 4))
                return;

            juce::int64 size = (uint32_t) stream.readInt();

            if (mayHaveDs64 && std::memcmp (id, "ds64", 4) == 0 && size >= 16)
            {
                stream.readInt64(); // the form's size
                ds64DataSize = stream.readInt64();
                stream.setPosition (position + 8);
            }
            else if (std::memcmp (id, "data", 4) == 0 && size == 0xffffffffLL && ds64DataSize >= 0)
                size = ds64DataSize;
            else if (std::memcmp (id, "data", 4) == 0 && (size == 0 || size == 0xffffffffLL))
                size = fileLength - position - 8; // still recorded: its sizes are left open

            // A claimed size past the file's end (a file still recorded, or
            // damaged): nothing after it can be found.
            if (size > fileLength - position - 8)
                size = fileLength - position - 8;

            consider (id, position + 8, size);
            position += 8 + size + (size & 1);
        }
    }

    void walkWave64()
    {
        // After the form's GUID, its size and the "wave" GUID.
        juce::int64 position = 40;

        for (int i = 0; i < maxChunks && position + 24 <= fileLength && stream.setPosition (position); ++i)
        {
            uint8_t guid[16];

            if (! readExactly (stream, guid, 16))
                return;

            const auto size = stream.readInt64(); // with the 24 bytes of its header

            if (size < 24)
                return;

            const auto body = juce::jmin (size - 24, fileLength - position - 24);
            const bool named = std::memcmp (guid + 4, w64Tail, 12) == 0 || std::memcmp (guid + 4, w64RiffTail, 12) == 0;

            if (named)
                consider (reinterpret_cast<const char*> (guid), position + 24, body);

            // Chunks begin on 8-byte boundaries.
            position += 24 + body + ((8 - (body & 7)) & 7);
        }
    }

    void consider (const char id[4], juce::int64 bodyStart, juce::int64 size)
    {
        if (std::memcmp (id, "fmt ", 4) == 0 && size >= 16 && found.sampleRate == 0 && stream.setPosition (bodyStart))
        {
            const auto tag = (uint16_t) stream.readShort();
            stream.readShort(); // channels
            found.sampleRate = (uint32_t) stream.readInt();
            stream.readInt(); // bytes per second
            const auto blockAlign = (uint16_t) stream.readShort();
            // Integer or float PCM, plain or extensible.
            pcmBlockAlign = (tag == 1 || tag == 3 || tag == 0xfffe) ? blockAlign : 0;
            return;
        }

        if (std::memcmp (id, "data", 4) == 0 && found.pcmFrames < 0 && pcmBlockAlign > 0)
        {
            found.pcmFrames = size / pcmBlockAlign;
            return;
        }

        const auto kind = keptKind (id);

        if (kind.empty())
            return;

        for (const auto& [already, body] : found.chunks)
            if (already == kind)
                return;

        if (kind == "LIST")
        {
            // Only the list of labels, notes and regions; INFO is the tags'.
            char type[4];

            if (size < 4 || ! stream.setPosition (bodyStart) || ! readExactly (stream, type, 4) || std::memcmp (type, "adtl", 4) != 0)
                return;
        }

        if (size > CarriedChunkReader::maxChunkBytes)
        {
            ++found.tooLarge;
            return;
        }

        juce::MemoryBlock body ((size_t) size);

        if (stream.setPosition (bodyStart) && (size == 0 || readExactly (stream, body.getData(), (int) size)))
            found.chunks.emplace_back (kind, std::move (body));
    }

    juce::InputStream& stream;
    const juce::int64 fileLength;
    int pcmBlockAlign = 0;
    CarriedChunkReader::Found found;
};
} // namespace

CarriedChunkReader::Found CarriedChunkReader::read (juce::InputStream& stream)
{
    return Walker (stream).walk();
}
