/*
 * Walks the chunk headers of a RIFF-style or Wave64 file to find where the audio data starts and
 * how many bytes it claims. Each finder returns a DataChunk, which the public methods turn into an
 * end offset or a count of bytes present. Every walk seeks to the start first and leaves the
 * stream wherever its last read ended.
 */
#include "WavDataChunk.h"

namespace
{
constexpr int maxChunks = 4096;

// A start of -1 means no data chunk was found; a start with size -1 means one was found whose
// length is unknown.
struct DataChunk
{
    juce::int64 start = -1, size = -1; // size -1: left open
};

bool readTag (juce::InputStream& stream, char (&tag)[5])
{
    tag[4] = 0;
    return stream.read (tag, 4) == 4;
}

DataChunk findRiffData (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char form[5], type[5];

    if (! stream.setPosition (0) || ! readTag (stream, form))
        return {};

    stream.readInt(); // the form's size: a placeholder in RF64 and BW64

    if (! readTag (stream, type) || juce::String (type) != "WAVE")
        return {};

    const juce::String formName (form);
    const bool hasDs64 = formName == "RF64" || formName == "BW64";

    if (! hasDs64 && formName != "RIFF")
        return {};

    juce::int64 ds64DataSize = -1;
    juce::int64 position = 12;

    for (int i = 0; i < maxChunks && position + 8 <= total; ++i)
    {
        char id[5];

        if (! stream.setPosition (position) || ! readTag (stream, id))
            return {};

        // Going through uint32_t keeps sizes of 2 GB and more positive, and lets the all-ones
        // placeholder compare equal to 0xffffffff.
        const auto size = (juce::int64) (uint32_t) stream.readInt();
        const juce::String name (id);

        if (name == "ds64" && size >= 16)
        {
            stream.readInt64(); // the form's size
            // Kept for the data chunk, which ends the walk, so a ds64 chunk counts only when it
            // comes first.
            ds64DataSize = stream.readInt64();
        }
        else if (name == "data")
        {
            if (hasDs64 && size == 0xffffffff)
                return { position + 8, ds64DataSize > 0 ? ds64DataSize : -1 };

            // Writers that stream leave the size open.
            if (size == 0 || size == 0xffffffff)
                return { position + 8, -1 };

            return { position + 8, size };
        }

        // Odd-sized chunks are followed by a pad byte: one of 5 bytes at 12 puts the next at 26.
        position += 8 + size + (size & 1);
    }

    return {};
}

// Wave64 names its form and chunks by GUID, and a chunk's size counts its
// 24-byte header; chunks start on 8-byte boundaries.
constexpr uint8_t w64Riff[16] = { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
constexpr uint8_t w64Wave[16] = { 'w', 'a', 'v', 'e', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
constexpr uint8_t w64Data[16] = { 'd', 'a', 't', 'a', 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };

DataChunk findWave64Data (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    uint8_t guid[16];

    if (! stream.setPosition (0) || stream.read (guid, 16) != 16 || std::memcmp (guid, w64Riff, 16) != 0)
        return {};

    stream.readInt64(); // the form's size

    if (stream.read (guid, 16) != 16 || std::memcmp (guid, w64Wave, 16) != 0)
        return {};

    // Past the form's GUID (16), its size (8) and the WAVE GUID (16).
    juce::int64 position = 40;

    for (int i = 0; i < maxChunks && position + 24 <= total; ++i)
    {
        if (! stream.setPosition (position) || stream.read (guid, 16) != 16)
            return {};

        const auto size = stream.readInt64();

        if (std::memcmp (guid, w64Data, 16) == 0)
            return { position + 24, size > 24 ? size - 24 : -1 };

        // A size below the header's own 24 bytes could leave the walk standing still or send it
        // backwards.
        if (size < 24 || size > total)
            return {};

        // Rounds up to a multiple of 8: a size of 30 advances by 32.
        position += (size + 7) & ~(juce::int64) 7;
    }

    return {};
}
} // namespace

juce::int64 WavDataChunk::findDeclaredEnd (juce::InputStream& stream)
{
    // Wave64 is not tried here, so such a file gives -1.
    const auto data = findRiffData (stream);
    return data.size >= 0 ? data.start + data.size : -1;
}

juce::int64 WavDataChunk::findDataBytes (juce::InputStream& stream)
{
    auto data = findRiffData (stream);

    if (data.start < 0)
        data = findWave64Data (stream);

    if (data.start < 0 || data.size < 0)
        return -1;

    // With data at 44 claiming 1000 bytes in a file of 544, the result is 500.
    return juce::jlimit ((juce::int64) 0, data.size, stream.getTotalLength() - data.start);
}
