#include "ByteFixtures.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double twoPi = 6.283185307179586;

struct Bytes
{
    std::vector<uint8_t> data;

    size_t size() const { return data.size(); }

    void u8 (unsigned value) { data.push_back ((uint8_t) value); }

    void le (uint64_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            u8 ((unsigned) (value >> (8 * i)) & 0xff);
    }

    void be (uint64_t value, int numBytes)
    {
        for (int i = numBytes - 1; i >= 0; --i)
            u8 ((unsigned) (value >> (8 * i)) & 0xff);
    }

    /** The text, then zeros up to the field's width. */
    void text (const char* value, size_t width)
    {
        const auto length = std::strlen (value);

        for (size_t i = 0; i < width; ++i)
            u8 (i < length ? (uint8_t) value[i] : 0);
    }

    void zeros (size_t count) { data.insert (data.end(), count, 0); }

    void append (const std::vector<uint8_t>& bytes) { data.insert (data.end(), bytes.begin(), bytes.end()); }

    void putLe (size_t offset, uint64_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            data[offset + (size_t) i] = (uint8_t) (value >> (8 * i));
    }

    void putBe (size_t offset, uint64_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            data[offset + (size_t) i] = (uint8_t) (value >> (8 * (numBytes - 1 - i)));
    }
};

//==============================================================================
constexpr unsigned dsdRate = 2822400;

// Whole DSF blocks (4096 bytes of one channel): a little over a second.
constexpr size_t dsdBytes = 4096 * 87;

/** DSD bits of a 1 kHz sine at 1/8 of full scale, the first bit of each
    byte in its lowest bit or its highest. The modulator's noise transfer
    function is (1 - 1/z)^2, through feedback of the last two errors. */
std::vector<uint8_t> dsdSine (bool lowestBitFirst)
{
    std::vector<uint8_t> bytes (dsdBytes, 0);
    double lastError = 0, errorBefore = 0;

    for (size_t n = 0; n < dsdBytes * 8; ++n)
    {
        const auto x = 0.125 * std::sin (twoPi * 1000.0 * (double) n / dsdRate);
        const auto u = x - (2 * lastError - errorBefore);
        const auto y = u >= 0 ? 1.0 : -1.0;
        errorBefore = lastError;
        lastError = y - u;

        if (y > 0)
        {
            const auto bit = n % 8;
            bytes[n / 8] |= (uint8_t) (lowestBitFirst ? 1u << bit : 0x80u >> bit);
        }
    }

    return bytes;
}

//==============================================================================
/** numFrames samples of a sine holding numCycles whole periods, so that it
    loops without a seam, at the given peak. */
std::vector<double> loopedSine (size_t numFrames, size_t numCycles, double peak)
{
    std::vector<double> samples (numFrames);

    for (size_t i = 0; i < numFrames; ++i)
        samples[i] = peak * std::sin (twoPi * (double) (numCycles * i) / (double) numFrames);

    return samples;
}

int16_t toInt16 (double sample) { return (int16_t) std::lround (sample * 32767.0); }
} // namespace

//==============================================================================
std::vector<uint8_t> ByteFixtures::make (const std::string& extension)
{
    if (extension == "dsf")
        return dsf();
    if (extension == "dff")
        return dff();
    if (extension == "mod")
        return mod();
    if (extension == "xm")
        return xm();
    if (extension == "it")
        return it();
    if (extension == "s3m")
        return s3m();
    return {};
}

std::vector<uint8_t> ByteFixtures::dsf()
{
    const auto bits = dsdSine (true);
    Bytes b;

    b.text ("DSD ", 4);
    b.le (28, 8);
    b.le (28 + 52 + 12 + bits.size(), 8); // the whole file
    b.le (0, 8); // no metadata

    b.text ("fmt ", 4);
    b.le (52, 8);
    b.le (1, 4); // format version
    b.le (0, 4); // DSD raw
    b.le (1, 4); // mono
    b.le (1, 4); // channels
    b.le (dsdRate, 4);
    b.le (1, 4); // bits per sample: the first bit in each byte's lowest
    b.le (bits.size() * 8, 8); // samples per channel
    b.le (4096, 4); // block size per channel
    b.le (0, 4);

    b.text ("data", 4);
    b.le (12 + bits.size(), 8);
    b.append (bits);
    return b.data;
}

std::vector<uint8_t> ByteFixtures::dff()
{
    const auto bits = dsdSine (false);
    Bytes b;

    b.text ("FRM8", 4);
    const auto formSize = b.size();
    b.be (0, 8);
    b.text ("DSD ", 4);

    b.text ("FVER", 4);
    b.be (4, 8);
    b.be (0x01050000, 4);

    b.text ("PROP", 4);
    const auto propSize = b.size();
    b.be (0, 8);
    b.text ("SND ", 4);

    b.text ("FS  ", 4);
    b.be (4, 8);
    b.be (dsdRate, 4);

    b.text ("CHNL", 4);
    b.be (6, 8);
    b.be (1, 2);
    b.text ("C   ", 4);

    b.text ("CMPR", 4);
    b.be (20, 8);
    b.text ("DSD ", 4);
    b.u8 (14);
    b.text ("not compressed", 14);
    b.u8 (0); // the name's count and text padded to an even length

    b.putBe (propSize, b.size() - propSize - 8, 8);

    b.text ("DSD ", 4);
    b.be (bits.size(), 8);
    b.append (bits);

    b.putBe (formSize, b.size() - formSize - 8, 8);
    return b.data;
}

//==============================================================================
// The peaks below bring each format's mix (as libopenmpt plays it) to 1/8
// of full scale.

std::vector<uint8_t> ByteFixtures::mod()
{
    // Period 428 plays at 3546895 / 428 Hz: 2000 periods in 16574 samples
    // make 1000.02 Hz.
    const auto sine = loopedSine (16574, 2000, 0.5);
    Bytes b;

    b.text ("sine", 20);

    for (int i = 0; i < 31; ++i)
    {
        b.text (i == 0 ? "sine" : "", 22);
        b.be (i == 0 ? sine.size() / 2 : 0, 2); // length, in words
        b.u8 (0); // finetune
        b.u8 (i == 0 ? 32 : 0); // volume: half
        b.be (0, 2); // loop start
        b.be (i == 0 ? sine.size() / 2 : 1, 2); // loop length
    }

    b.u8 (1); // one pattern in the order list
    b.u8 (0x7f);
    b.zeros (128);
    b.text ("M.K.", 4);

    // The same note on a left and a right channel, setting speed 1 on one
    // and 179 BPM on the other; the first row still lasts the default six
    // ticks at 125 BPM.
    for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < 4; ++channel)
        {
            if (row == 0 && channel < 2)
            {
                b.u8 (0x00 | (428 >> 8)); // sample 1's high bits, the period's
                b.u8 (428 & 0xff);
                b.u8 (0x10 | 0x0f); // sample 1's low bits, effect F
                b.u8 (channel == 0 ? 1 : 179);
            }
            else
            {
                b.zeros (4);
            }
        }

    for (const auto sample : sine)
        b.u8 ((uint8_t) (int8_t) std::lround (sample * 127.0));

    return b.data;
}

std::vector<uint8_t> ByteFixtures::xm()
{
    // With linear frequencies, C-4 without a relative note plays at 8363 Hz.
    const auto sine = loopedSine (8363, 1000, 0.67);
    Bytes b;

    b.text ("Extended Module: ", 17);
    b.text ("sine", 20);
    b.u8 (0x1a);
    b.text ("", 20);
    b.le (0x0104, 2);
    b.le (276, 4); // the header from here on
    b.le (1, 2); // song length
    b.le (0, 2); // restart
    b.le (2, 2); // channels
    b.le (1, 2); // patterns
    b.le (1, 2); // instruments
    b.le (1, 2); // linear frequencies
    b.le (1, 2); // speed
    b.le (178, 2); // BPM
    b.zeros (256); // the order list: pattern 0

    b.le (9, 4);
    b.u8 (0);
    b.le (64, 2);
    b.le (3 + 1 + 63 * 2, 2); // packed size
    b.u8 (0x83); // note and instrument follow
    b.u8 (49); // C-4
    b.u8 (1);
    b.u8 (0x80); // the second channel: nothing

    for (int row = 1; row < 64; ++row)
    {
        b.u8 (0x80);
        b.u8 (0x80);
    }

    const auto instrument = b.size();
    b.le (263, 4);
    b.text ("sine", 22);
    b.u8 (0);
    b.le (1, 2); // samples
    b.le (40, 4); // sample header size
    b.zeros (instrument + 263 - b.size()); // every note to sample 1, no envelopes

    b.le (sine.size() * 2, 4); // length in bytes
    b.le (0, 4); // loop start
    b.le (sine.size() * 2, 4); // loop length
    b.u8 (64); // volume
    b.u8 (0); // finetune
    b.u8 (0x10 | 0x01); // 16-bit, forward loop
    b.u8 (128); // centre
    b.u8 (0); // relative note
    b.u8 (0);
    b.text ("sine", 22);

    // Stored as differences from the sample before.
    int16_t previous = 0;

    for (const auto sample : sine)
    {
        const auto value = toInt16 (sample);
        b.le ((uint16_t) (value - previous), 2);
        previous = value;
    }

    return b.data;
}

std::vector<uint8_t> ByteFixtures::it()
{
    // C-5 plays at the sample's own rate: 10 periods in 441 samples at
    // 44100 Hz.
    const auto sine = loopedSine (441, 10, 0.67);
    Bytes b;

    b.text ("IMPM", 4);
    b.text ("sine", 26);
    b.u8 (4);
    b.u8 (16);
    b.le (2, 2); // orders, the end marker among them
    b.le (0, 2); // instruments
    b.le (1, 2); // samples
    b.le (1, 2); // patterns
    b.le (0x0214, 2);
    b.le (0x0214, 2);
    b.le (0x0001, 2); // stereo, samples without instruments
    b.le (0, 2);
    b.u8 (128); // global volume
    b.u8 (48); // mix volume
    b.u8 (1); // speed
    b.u8 (178); // tempo
    b.u8 (128); // separation
    b.u8 (0);
    b.le (0, 2);
    b.le (0, 4);
    b.le (0, 4);

    for (int i = 0; i < 64; ++i)
        b.u8 (32); // centre

    for (int i = 0; i < 64; ++i)
        b.u8 (64);

    b.u8 (0);
    b.u8 (255);

    const auto sampleOffset = b.size();
    b.le (0, 4);
    const auto patternOffset = b.size();
    b.le (0, 4);

    const auto header = b.size();
    b.putLe (sampleOffset, header, 4);
    b.text ("IMPS", 4);
    b.text ("", 12);
    b.u8 (0);
    b.u8 (64); // global volume
    b.u8 (0x01 | 0x02 | 0x10); // present, 16-bit, looped
    b.u8 (64); // volume
    b.text ("sine", 26);
    b.u8 (0x01); // signed
    b.u8 (0); // no default pan
    b.le (sine.size(), 4);
    b.le (0, 4);
    b.le (sine.size(), 4); // loop end
    b.le (44100, 4); // C-5's rate
    b.le (0, 4);
    b.le (0, 4);
    const auto dataPointer = b.size();
    b.le (0, 4);
    b.zeros (4); // no vibrato

    b.putLe (patternOffset, b.size(), 4);
    b.le (4 + 63, 2); // packed size
    b.le (64, 2); // rows
    b.zeros (4);
    b.u8 (0x81); // channel 1, a mask follows
    b.u8 (0x03); // note and sample
    b.u8 (60); // C-5
    b.u8 (1);
    b.u8 (0); // end of row 0

    for (int row = 1; row < 64; ++row)
        b.u8 (0);

    b.putLe (dataPointer, b.size(), 4);

    for (const auto sample : sine)
        b.le ((uint16_t) toInt16 (sample), 2);

    return b.data;
}

std::vector<uint8_t> ByteFixtures::s3m()
{
    // C-4 plays at the sample's own rate, here the usual 8363 Hz, which
    // the player's periods give exactly.
    const auto sine = loopedSine (8363, 1000, 0.906);
    Bytes b;

    b.text ("sine", 28);
    b.u8 (0x1a);
    b.u8 (16);
    b.zeros (2);
    b.le (2, 2); // orders, the end marker among them
    b.le (1, 2); // instruments
    b.le (1, 2); // patterns
    b.le (0, 2);
    b.le (0x1320, 2);
    b.le (2, 2); // unsigned samples
    b.text ("SCRM", 4);
    b.u8 (64); // global volume
    b.u8 (1); // speed
    b.u8 (178); // tempo
    b.u8 (48); // master volume, played in mono
    b.u8 (0);
    b.u8 (0); // no pan table
    b.zeros (8);
    b.le (0, 2);
    b.u8 (0); // left 1
    b.u8 (8); // right 1

    for (int i = 2; i < 32; ++i)
        b.u8 (255); // unused

    b.u8 (0);
    b.u8 (255);

    // Parapointers count 16-byte paragraphs from the file's start.
    const auto instrumentPointer = b.size();
    b.le (0, 2);
    const auto patternPointer = b.size();
    b.le (0, 2);

    const auto toParagraph = [&b]
    {
        b.zeros ((16 - b.size() % 16) % 16);
        return b.size() / 16;
    };

    b.putLe (instrumentPointer, toParagraph(), 2);
    b.u8 (1); // a sample
    b.text ("", 12);
    const auto memSeg = b.size();
    b.zeros (3);
    b.le (sine.size(), 4);
    b.le (0, 4);
    b.le (sine.size(), 4); // loop end
    b.u8 (64); // volume
    b.u8 (0);
    b.u8 (0); // not packed
    b.u8 (0x01 | 0x04); // looped, 16-bit
    b.le (8363, 4); // C-4's rate
    b.zeros (12);
    b.text ("sine", 28);
    b.text ("SCRS", 4);

    b.putLe (patternPointer, toParagraph(), 2);
    const auto patternStart = b.size();
    b.le (0, 2);
    b.u8 (0x20); // channel 1: note and instrument follow
    b.u8 (0x40); // C-4
    b.u8 (1);

    b.u8 (0); // end of row 0

    for (int row = 1; row < 64; ++row)
        b.u8 (0);

    b.putLe (patternStart, b.size() - patternStart, 2);

    const auto paragraph = toParagraph();
    b.data[memSeg] = (uint8_t) (paragraph >> 16);
    b.putLe (memSeg + 1, paragraph & 0xffff, 2);

    for (const auto sample : sine)
        b.le ((uint16_t) (toInt16 (sample) + 32768), 2);

    return b.data;
}
