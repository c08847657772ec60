/*
 * Packs separate channels of integer samples into interleaved PCM behind a WAV header that is
 * written twice. writeHeader() comes first, on a stream at its start; write() then adds blocks and
 * counts frames, and finish() returns to position 0 to write the header again with the real sizes.
 * That works because the header's length does not depend on the frame count: what decides it is
 * fixed in the constructor.
 */
#include "PcmWavWriter.h"

#include "Id3Chunk.h"

#include <limits>
#include <type_traits>

namespace
{
constexpr juce::int64 largestRiffSize = 0xffffffffLL;
constexpr int ds64Size = 28;

// Beyond about half of what RIFF can hold, the estimate is too close to
// trust: keep the room an RF64 header needs.
constexpr juce::int64 rf64Threshold = largestRiffSize / 2;

juce::MemoryBlock makeInfoChunk (const juce::StringPairArray& tags)
{
    static const std::pair<const char*, const char*> ids[] = {
        { "title", "INAM" },
        { "artist", "IART" },
        { "album", "IPRD" },
        { "date", "ICRD" },
        { "genre", "IGNR" },
        { "track", "ITRK" },
        { "comment", "ICMT" },
    };

    juce::MemoryOutputStream items;

    for (const auto& [name, id] : ids)
    {
        const auto value = tags[name];

        if (value.isEmpty())
            continue;

        // A tag is a name, not a document: keep the header small.
        const auto text = value.substring (0, 4096);
        // The size counts the zero but not the pad byte: "ab" has size 3 and gets a pad byte,
        // "abc" has size 4 and gets none.
        const auto size = (int) text.getNumBytesAsUTF8() + 1; // with its terminating zero
        items.write (id, 4);
        items.writeInt (size);
        items.write (text.toRawUTF8(), (size_t) size);

        if ((size & 1) != 0)
            items.writeByte (0);
    }

    if (items.getDataSize() == 0)
        return {};

    juce::MemoryOutputStream chunk;
    chunk.write ("LIST", 4);
    // The four bytes are the INFO type. Each item is padded to an even size, so the list needs no
    // pad of its own.
    chunk.writeInt ((int) items.getDataSize() + 4);
    chunk.write ("INFO", 4);
    chunk << items.getMemoryBlock();
    return chunk.getMemoryBlock();
}
} // namespace

// For 16-bit stereo, room is kept above 536870911 expected frames. jmax() prevents a division by
// zero.
PcmWavWriter::PcmWavWriter (juce::OutputStream& stream, int rate, int channels, int bits, juce::int64 expectedFrames, const juce::StringPairArray& tags, const juce::MemoryBlock& otherChunks, const juce::MemoryBlock& cover)
    : output (stream),
      sampleRate (rate),
      numChannels (channels),
      bitsPerSample (bits),
      bytesPerFrame (channels * bits / 8),
      keepRoomForRf64 (expectedFrames < 0 || expectedFrames > rf64Threshold / juce::jmax (1, channels * bits / 8)),
      info (makeInfoChunk (tags)),
      chunks (otherChunks)
{
    const auto id3 = Id3Chunk::make (tags, cover);
    info.append (id3.getData(), id3.getSize());
}

juce::MemoryBlock PcmWavWriter::makeHeader (juce::int64 frames) const
{
    const auto dataSize = frames * bytesPerFrame;
    // RIFF header 12, ds64 room 36, fmt 24, data id and size 8. For 100 frames of 16-bit stereo
    // with no room kept and no other chunks, that is 44 bytes of header, 400 of data and a RIFF
    // size of 436, which leaves out the first eight bytes.
    const auto headerSize = 12 + (keepRoomForRf64 ? 8 + ds64Size : 0) + 24 + (juce::int64) (info.getSize() + chunks.getSize()) + 8;
    const auto riffSize = headerSize + dataSize + (dataSize & 1) - 8;
    const bool isRf64 = riffSize > largestRiffSize;

    juce::MemoryOutputStream header;
    header.write (isRf64 ? "RF64" : "RIFF", 4);
    // In RF64, a 32-bit size with all bits set means that the real one is in ds64.
    header.writeInt (isRf64 ? -1 : (int) (uint32_t) riffSize);
    header.write ("WAVE", 4);

    if (keepRoomForRf64)
    {
        // JUNK and ds64 take the same 36 bytes, so finish() can turn one into the other without
        // moving the audio.
        header.write (isRf64 ? "ds64" : "JUNK", 4);
        header.writeInt (ds64Size);
        header.writeInt64 (isRf64 ? riffSize : 0);
        header.writeInt64 (isRf64 ? dataSize : 0);
        header.writeInt64 (isRf64 ? frames : 0);
        header.writeInt (0);
    }

    header.write ("fmt ", 4);
    header.writeInt (16);
    header.writeShort (1); // integer PCM
    header.writeShort ((short) numChannels);
    header.writeInt (sampleRate);
    header.writeInt (sampleRate * bytesPerFrame);
    header.writeShort ((short) bytesPerFrame);
    header.writeShort ((short) bitsPerSample);
    header << info << chunks;
    header.write ("data", 4);
    header.writeInt (isRf64 ? -1 : (int) (uint32_t) dataSize);
    return header.getMemoryBlock();
}

juce::int64 PcmWavWriter::getTotalFileSize() const noexcept
{
    const auto dataSize = numFrames * bytesPerFrame;
    return (juce::int64) makeHeader (numFrames).getSize() + dataSize + (dataSize & 1);
}

juce::int64 PcmWavWriter::getFileSizeFor (juce::int64 frames) const noexcept
{
    // The header sum must stay equal to the one in makeHeader(). The limit is divided rather than
    // the frames multiplied, so the test itself cannot overflow; the 1 taken off leaves room for a
    // pad byte.
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    const auto headerSize = 12 + (keepRoomForRf64 ? 8 + ds64Size : 0) + 24 + (juce::int64) (info.getSize() + chunks.getSize()) + 8;

    // A crafted header's length times the frame size may pass int64.
    if (frames > (largest - headerSize - 1) / bytesPerFrame)
        return largest;

    const auto dataSize = juce::jmax ((juce::int64) 0, frames) * bytesPerFrame;
    return headerSize + dataSize + (dataSize & 1);
}

bool PcmWavWriter::writeHeader()
{
    // This header describes an empty file, and stays in place until finish() replaces it.
    const auto header = makeHeader (0);
    return output.write (header.getData(), header.getSize());
}

bool PcmWavWriter::finish()
{
    const auto dataSize = numFrames * bytesPerFrame;

    // RIFF chunks have an even size; only 8-bit mono data can be odd.
    if ((dataSize & 1) != 0 && ! output.writeByte (0))
        return false;

    const auto header = makeHeader (numFrames);
    const bool needsRf64 = juce::String (static_cast<const char*> (header.getData()), 4) == "RF64";

    // Without the room there is no ds64 chunk to hold the sizes. The first header is left as it
    // was.
    if (needsRf64 && ! keepRoomForRf64)
        return false;

    const auto end = output.getPosition();
    return output.setPosition (0) && output.write (header.getData(), header.getSize()) && output.setPosition (end);
}

bool PcmWavWriter::write (const int32_t* const* channels, int frames)
{
    const auto numBytes = frames * bytesPerFrame;

    // The buffer only grows. malloc() need not keep the old samples, as each call packs its block
    // from the start.
    if (numBytes > packedCapacity)
    {
        packedCapacity = numBytes;
        packed.malloc ((size_t) packedCapacity);
    }

    auto* dest = packed.get();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* source = channels[ch];
        // Each channel starts at its own offset in the first frame and then moves on a whole frame
        // at a time: in 24-bit stereo the second channel fills bytes 3 to 5, then 9 to 11.
        auto* d = dest + ch * (bitsPerSample / 8);

        if (bitsPerSample == 8)
        {
            for (int i = 0; i < frames; ++i, d += bytesPerFrame)
                d[0] = (uint8_t) (source[i] + 128); // 8-bit WAV is unsigned
        }
        else if (bitsPerSample == 16)
        {
            // With the stride a constant, the compiler packs many at a step.
            const auto pack = [&] (auto stride)
            {
                for (int i = 0; i < frames; ++i)
                {
                    d[i * stride] = (uint8_t) source[i];
                    d[i * stride + 1] = (uint8_t) (source[i] >> 8);
                }
            };

            if (bytesPerFrame == 2)
                pack (std::integral_constant<int, 2>());
            else if (bytesPerFrame == 4)
                pack (std::integral_constant<int, 4>());
            else
                pack (bytesPerFrame);
        }
        else
        {
            for (int i = 0; i < frames; ++i, d += bytesPerFrame)
            {
                // Low byte first: -2 becomes fe ff ff. The top byte of the int32 is dropped, so
                // values must fit in 24 bits.
                d[0] = (uint8_t) source[i];
                d[1] = (uint8_t) (source[i] >> 8);
                d[2] = (uint8_t) (source[i] >> 16);
            }
        }
    }

    // The final sizes come from this count, not from the stream's position.
    numFrames += frames;
    return output.write (packed.get(), (size_t) numBytes);
}
