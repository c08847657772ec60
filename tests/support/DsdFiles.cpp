/*
 * Makes DSD audio in memory for tests: a sine is turned into one-bit samples, which are then
 * packed into bytes and wrapped as a DSF or a DSDIFF file. Both writers take their sizes from the
 * first channel, so there must be at least one channel and the others must be as long. Samples
 * beyond the last whole eight are not written.
 */
#include "DsdFiles.h"

#include <cmath>

namespace
{
/** Byte `index` of a channel: eight samples, the first in the lowest bit
    (DSF) or the highest (DSDIFF). */
uint8_t packByte (const std::vector<bool>& bits, size_t index, bool leastSignificantFirst)
{
    uint8_t value = 0;

    // With only the first of eight samples set, the byte is 0x01 in DSF order and 0x80 in DSDIFF
    // order.
    for (size_t bit = 0; bit < 8; ++bit)
        if (bits[index * 8 + bit])
            value |= (uint8_t) (1u << (leastSignificantFirst ? bit : 7 - bit));

    return value;
}
} // namespace

// A second-order sigma-delta modulator: two running sums gather the difference between the sine
// and the output fed back, so the average of the +1 and -1 steps follows the sine. That average
// cannot pass 1, so neither can a usable amplitude.
DsdFiles::Channels DsdFiles::modulateSine (int numChannels, juce::int64 numSamples, double rate, double frequency, double amplitude)
{
    Channels channels ((size_t) numChannels, std::vector<bool> ((size_t) numSamples));

    for (auto& bits : channels)
    {
        double first = 0.0, second = 0.0, fedBack = 1.0;

        for (juce::int64 i = 0; i < numSamples; ++i)
        {
            const auto x = amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
            // The order matters: both sums use the previous output, and the second uses the first
            // as just updated. At the first sample x is 0, so the sums become -1 and -2, the
            // output -1 and the bit 0.
            first += x - fedBack;
            second += first - fedBack;
            fedBack = second >= 0.0 ? 1.0 : -1.0;
            bits[(size_t) i] = fedBack > 0.0;
        }
    }

    return channels;
}

juce::MemoryBlock DsdFiles::dsf (const Channels& channels, int rate)
{
    return dsf (channels, rate, (juce::int64) channels[0].size());
}

// countedSamples goes only into the header; the data is sized by the bits themselves, so the two
// can be made to differ.
juce::MemoryBlock DsdFiles::dsf (const Channels& channels, int rate, juce::int64 countedSamples)
{
    constexpr int blockBytes = 4096;
    const auto numChannels = channels.size();
    const auto bytesPerChannel = channels[0].size() / 8;
    // Rounds up to whole blocks: 5000 bytes a channel need two, so stereo data takes 2 * 4096 * 2
    // = 16384 bytes.
    const auto blocks = (bytesPerChannel + blockBytes - 1) / blockBytes;
    const auto dataBytes = blocks * blockBytes * numChannels;

    juce::MemoryOutputStream out;
    out.write ("DSD ", 4);
    out.writeInt64 (28);
    out.writeInt64 ((juce::int64) (28 + 52 + 12 + dataBytes));
    out.writeInt64 (0); // no metadata chunk

    out.write ("fmt ", 4);
    out.writeInt64 (52);
    out.writeInt (1); // version
    out.writeInt (0); // DSD raw
    out.writeInt (numChannels == 2 ? 2 : 1); // stereo, or mono
    out.writeInt ((int) numChannels);
    out.writeInt (rate);
    out.writeInt (1); // bits per sample: LSB first
    out.writeInt64 (countedSamples);
    out.writeInt (blockBytes);
    out.writeInt (0);

    out.write ("data", 4);
    // DSF sizes include the chunk's own 12-byte header, unlike those in writeChunk.
    out.writeInt64 ((juce::int64) (12 + dataBytes));

    // One block of each channel in turn, the last filled up with zeros: of 5000 bytes, the second
    // block holds 904 and then 3192 zeros.
    for (size_t block = 0; block < blocks; ++block)
        for (const auto& bits : channels)
            for (size_t i = block * blockBytes; i < (block + 1) * blockBytes; ++i)
                out.writeByte ((char) (i < bytesPerChannel ? packByte (bits, i, true) : 0));

    return out.getMemoryBlock();
}

void DsdFiles::writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& body)
{
    out.write (id, 4);
    out.writeInt64BigEndian ((juce::int64) body.getSize());
    out << body;

    // The padding byte keeps the next chunk at an even offset and is not counted in the size. The
    // 19-byte compression body below needs it.
    if (body.getSize() % 2 != 0)
        out.writeByte (0);
}

juce::MemoryBlock DsdFiles::dsdiff (const Channels& channels, int rate, const juce::MemoryBlock& chunksAfter)
{
    const auto numChannels = channels.size();
    const auto bytesPerChannel = channels[0].size() / 8;

    // Built from the inside out, because each chunk's size is written before its body.
    juce::MemoryOutputStream version, sampleRate, channelIds, compression, property, sound, form, file;
    version.writeIntBigEndian (0x01050000);
    sampleRate.writeIntBigEndian (rate);
    channelIds.writeShortBigEndian ((short) numChannels);
    channelIds.write (numChannels == 2 ? "SLFTSRGT" : "C   ", 4 * numChannels);
    compression.write ("DSD ", 4);
    // The length of the text that follows.
    compression.writeByte (14);
    compression.write ("not compressed", 14);

    property.write ("SND ", 4);
    writeChunk (property, "FS  ", sampleRate.getMemoryBlock());
    writeChunk (property, "CHNL", channelIds.getMemoryBlock());
    writeChunk (property, "CMPR", compression.getMemoryBlock());

    // Channels alternate byte by byte here, not in blocks.
    for (size_t i = 0; i < bytesPerChannel; ++i)
        for (const auto& bits : channels)
            sound.writeByte ((char) packByte (bits, i, false));

    form.write ("DSD ", 4);
    writeChunk (form, "FVER", version.getMemoryBlock());
    writeChunk (form, "PROP", property.getMemoryBlock());
    writeChunk (form, "DSD ", sound.getMemoryBlock());
    // Copied in as it is, so the caller must pass complete chunks, headers and padding included.
    // It still counts towards the size of the outer chunk.
    form << chunksAfter;

    writeChunk (file, "FRM8", form.getMemoryBlock());
    return file.getMemoryBlock();
}
