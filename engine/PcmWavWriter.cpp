/*
 * Turns one array of integer samples per channel into interleaved little-endian PCM, framed by
 * chunk sizes worked out from the frame count given to the constructor. The calls go
 * writeHeader(), then write() block by block, then writePadding(). The blocks must add up to that
 * frame count, because the sizes have already been written by then.
 */
#include "PcmWavWriter.h"

namespace
{
constexpr juce::int64 riffHeaderSize = 44, rf64HeaderSize = 80;
// The RIFF size field leaves out the file's first 8 bytes, so the other 36 header bytes share its
// range with the data: 4294967295 - 36 = 4294967259.
constexpr juce::int64 largestRiffData = 0xffffffffLL - (riffHeaderSize - 8);
} // namespace

PcmWavWriter::PcmWavWriter (juce::OutputStream& stream, int rate, int channels, int bits, juce::int64 frames)
    : output (stream),
      sampleRate (rate),
      numChannels (channels),
      bitsPerSample (bits),
      bytesPerFrame (channels * bits / 8),
      numFrames (frames)
{
}

juce::int64 PcmWavWriter::getTotalFileSize() const noexcept
{
    const auto dataSize = numFrames * bytesPerFrame;
    return dataSize + (dataSize & 1) + (dataSize <= largestRiffData ? riffHeaderSize : rf64HeaderSize);
}

bool PcmWavWriter::writeHeader()
{
    const auto dataSize = numFrames * bytesPerFrame;
    const bool isRf64 = dataSize > largestRiffData;
    const auto riffSize = getTotalFileSize() - 8;

    juce::MemoryOutputStream header;
    header.write (isRf64 ? "RF64" : "RIFF", 4);
    // In RF64 all 32 bits set sends the reader to ds64 for the real size.
    header.writeInt (isRf64 ? -1 : (int) (uint32_t) riffSize);
    header.write ("WAVE", 4);

    if (isRf64)
    {
        header.write ("ds64", 4);
        // Three 64-bit sizes and a 32-bit count of table entries, here zero: 3 * 8 + 4 = 28. With
        // its 8-byte chunk header, ds64 accounts for the 36 bytes between the two header sizes.
        header.writeInt (28);
        header.writeInt64 (riffSize);
        header.writeInt64 (dataSize);
        header.writeInt64 (numFrames);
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
    header.write ("data", 4);
    header.writeInt (isRf64 ? -1 : (int) (uint32_t) dataSize);

    return output.write (header.getData(), header.getDataSize());
}

bool PcmWavWriter::writePadding()
{
    // RIFF chunks have an even size; only 8-bit mono data can be odd.
    return ((numFrames * bytesPerFrame) & 1) == 0 || output.writeByte (0);
}

bool PcmWavWriter::write (const int32_t* const* channels, int frames)
{
    const auto numBytes = frames * bytesPerFrame;

    if (numBytes > packedCapacity)
    {
        // The buffer only grows, and its old contents may go because each call refills what it
        // writes.
        packedCapacity = numBytes;
        packed.malloc ((size_t) packedCapacity);
    }

    auto* dest = packed.get();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* source = channels[ch];
        // In 16-bit stereo, channel 1 starts at byte 2 and moves on 4 bytes per frame.
        auto* d = dest + ch * (bitsPerSample / 8);

        if (bitsPerSample == 8)
        {
            for (int i = 0; i < frames; ++i, d += bytesPerFrame)
                d[0] = (uint8_t) (source[i] + 128); // 8-bit WAV is unsigned
        }
        else if (bitsPerSample == 16)
        {
            for (int i = 0; i < frames; ++i, d += bytesPerFrame)
            {
                d[0] = (uint8_t) source[i];
                d[1] = (uint8_t) (source[i] >> 8);
            }
        }
        else
        {
            // Any depth other than 8 or 16 is packed as three bytes, lowest first.
            for (int i = 0; i < frames; ++i, d += bytesPerFrame)
            {
                d[0] = (uint8_t) source[i];
                d[1] = (uint8_t) (source[i] >> 8);
                d[2] = (uint8_t) (source[i] >> 16);
            }
        }
    }

    return output.write (packed.get(), (size_t) numBytes);
}
