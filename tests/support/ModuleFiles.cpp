#include "ModuleFiles.h"

#include <cmath>
#include <cstring>

namespace
{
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

    void append (const Bytes& bytes) { data.insert (data.end(), bytes.data.begin(), bytes.data.end()); }

    void putLe (size_t offset, uint64_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            data[offset + (size_t) i] = (uint8_t) (value >> (8 * i));
    }

    juce::MemoryBlock block() const { return { data.data(), data.size() }; }
};

std::vector<double> sineOf (const ModuleFiles::Song& song)
{
    std::vector<double> samples ((size_t) song.sampleFrames);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = song.peak * std::sin (juce::MathConstants<double>::twoPi * (double) ((size_t) song.sampleCycles * i) / (double) song.sampleFrames);

    return samples;
}

int8_t toInt8 (double sample) { return (int8_t) std::lround (sample * 127.0); }
int16_t toInt16 (double sample) { return (int16_t) std::lround (sample * 32767.0); }

/** The semitone of the note on this row, or -1 if the row has none. */
int noteOn (const ModuleFiles::Song& song, int row)
{
    if (row % song.rowsPerNote != 0 || row / song.rowsPerNote >= (int) song.notes.size())
        return -1;

    return song.notes[(size_t) (row / song.rowsPerNote)];
}

bool endsOn (const ModuleFiles::Song& song, int row)
{
    return song.ending != ModuleFiles::Ending::playsOut && row == song.lastRow;
}

bool jumpsBack (const ModuleFiles::Song& song) { return song.ending == ModuleFiles::Ending::jumpsBack; }

size_t sampleBytes (const ModuleFiles::Song& song) { return (size_t) song.sampleFrames * (song.sixteenBit ? 2 : 1); }
} // namespace

//==============================================================================
juce::MemoryBlock ModuleFiles::mod (const Song& song)
{
    const auto sine = sineOf (song);
    Bytes b;

    b.text ("sine", 20);

    for (int i = 0; i < 31; ++i)
    {
        b.text (i == 0 ? "sine" : "", 22);
        b.be (i == 0 ? sine.size() / 2 : 0, 2); // length, in words
        b.u8 (0); // finetune
        b.u8 (i == 0 ? (unsigned) song.volume : 0);
        b.be (0, 2); // loop start
        b.be (i == 0 ? sine.size() / 2 : 1, 2); // loop length
    }

    b.u8 (1); // one pattern in the order list
    b.u8 (0x7f);
    b.zeros (128);
    b.text ("M.K.", 4);

    // C to B of the octave whose C is period 428.
    const int periods[12] = { 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226 };

    // Each note on a left and a right channel, the speed set on one and
    // the tempo on the other; the ending on the third.
    for (int row = 0; row < 64; ++row)
    {
        const auto note = noteOn (song, row);

        for (int channel = 0; channel < 4; ++channel)
        {
            if (note >= 0 && channel < 2)
            {
                const auto period = periods[note];
                b.u8 ((unsigned) (period >> 8)); // sample 1's high bits, the period's
                b.u8 ((unsigned) period & 0xff);

                if (row == 0)
                {
                    b.u8 (0x10 | 0x0f); // sample 1's low bits, effect F
                    b.u8 ((unsigned) (channel == 0 ? song.speed : song.tempo));
                }
                else
                {
                    b.u8 (0x10);
                    b.u8 (0);
                }
            }
            else if (channel == 2 && endsOn (song, row))
            {
                b.zeros (2);
                b.u8 (jumpsBack (song) ? 0x0b : 0x0d); // position jump to 0, or pattern break
                b.u8 (0);
            }
            else
            {
                b.zeros (4);
            }
        }
    }

    for (const auto sample : sine)
        b.u8 ((uint8_t) toInt8 (sample));

    return b.block();
}

juce::MemoryBlock ModuleFiles::s3m (const Song& song)
{
    const auto sine = sineOf (song);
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
    b.u8 ((unsigned) song.speed);
    b.u8 ((unsigned) song.tempo);
    b.u8 (48); // master volume, played in mono
    b.u8 (0);
    b.u8 (0); // no pan table
    b.zeros (8);
    b.le (0, 2);

    // Left 1, right 1, left 2, right 2 and so on; the rest unused.
    for (int i = 0; i < 32; ++i)
        b.u8 (i < song.numChannels ? (unsigned) (i % 2 == 0 ? i / 2 : 8 + i / 2) : 255);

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
    b.u8 ((unsigned) song.volume);
    b.u8 (0);
    b.u8 (0); // not packed
    b.u8 (0x01 | (song.sixteenBit ? 0x04 : 0)); // looped, 16-bit or 8
    b.le ((uint64_t) song.sampleRate, 4); // C-4's rate
    b.zeros (12);
    b.text ("sine", 28);
    b.text ("SCRS", 4);

    // Packed: per row its events (what, then the parts it says follow),
    // then 0.
    b.putLe (patternPointer, toParagraph(), 2);
    const auto patternStart = b.size();
    b.le (0, 2);

    for (int row = 0; row < 64; ++row)
    {
        if (const auto note = noteOn (song, row); note >= 0)
        {
            b.u8 (0x20); // channel 1: note and instrument follow
            b.u8 (0x40 + (unsigned) note); // octave 4
            b.u8 (1);
        }

        if (endsOn (song, row))
        {
            b.u8 (0x80 | 1); // channel 2: a command follows
            b.u8 (jumpsBack (song) ? 2 : 3); // B, or C
            b.u8 (0);
        }

        b.u8 (0); // end of the row
    }

    b.putLe (patternStart, b.size() - patternStart, 2);

    const auto paragraph = toParagraph();
    b.data[memSeg] = (uint8_t) (paragraph >> 16);
    b.putLe (memSeg + 1, paragraph & 0xffff, 2);

    for (const auto sample : sine)
    {
        if (song.sixteenBit)
            b.le ((uint16_t) (toInt16 (sample) + 32768), 2);
        else
            b.u8 ((uint8_t) (toInt8 (sample) + 128));
    }

    return b.block();
}

juce::MemoryBlock ModuleFiles::xm (const Song& song)
{
    const auto sine = sineOf (song);
    Bytes b;

    b.text ("Extended Module: ", 17);
    b.text ("sine", 20);
    b.u8 (0x1a);
    b.text ("", 20);
    b.le (0x0104, 2);
    b.le (276, 4); // the header from here on
    b.le (1, 2); // song length
    b.le (0, 2); // restart
    b.le ((uint64_t) song.numChannels, 2);
    b.le (1, 2); // patterns
    b.le (1, 2); // instruments
    b.le (1, 2); // linear frequencies
    b.le ((uint64_t) song.speed, 2);
    b.le ((uint64_t) song.tempo, 2);
    b.zeros (256); // the order list: pattern 0

    // Packed: a byte of flags per channel, then the parts it names.
    Bytes rows;

    for (int row = 0; row < 64; ++row)
    {
        const auto note = noteOn (song, row);

        for (int channel = 0; channel < song.numChannels; ++channel)
        {
            if (channel == 0 && note >= 0)
            {
                rows.u8 (0x83); // note and instrument follow
                rows.u8 (49 + (unsigned) note); // C-4 and up
                rows.u8 (1);
            }
            else if (channel == 1 && endsOn (song, row))
            {
                rows.u8 (0x88); // an effect, its parameter 0
                rows.u8 (jumpsBack (song) ? 0x0b : 0x0d);
            }
            else
            {
                rows.u8 (0x80); // nothing
            }
        }
    }

    b.le (9, 4);
    b.u8 (0);
    b.le (64, 2);
    b.le (rows.size(), 2); // packed size
    b.append (rows);

    const auto instrument = b.size();
    b.le (263, 4);
    b.text ("sine", 22);
    b.u8 (0);
    b.le (1, 2); // samples
    b.le (40, 4); // sample header size
    b.zeros (instrument + 263 - b.size()); // every note to sample 1, no envelopes

    b.le (sampleBytes (song), 4); // length in bytes
    b.le (0, 4); // loop start
    b.le (sampleBytes (song), 4); // loop length
    b.u8 ((unsigned) song.volume);
    b.u8 (0); // finetune
    b.u8 ((song.sixteenBit ? 0x10 : 0) | 0x01); // forward loop
    b.u8 (128); // centre
    b.u8 (0); // relative note
    b.u8 (0);
    b.text ("sine", 22);

    // Stored as differences from the sample before.
    int previous = 0;

    for (const auto sample : sine)
    {
        const int value = song.sixteenBit ? toInt16 (sample) : toInt8 (sample);

        if (song.sixteenBit)
            b.le ((uint16_t) (value - previous), 2);
        else
            b.u8 ((uint8_t) (value - previous));

        previous = value;
    }

    return b.block();
}

juce::MemoryBlock ModuleFiles::it (const Song& song)
{
    const auto sine = sineOf (song);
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
    b.u8 ((unsigned) song.speed);
    b.u8 ((unsigned) song.tempo);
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
    b.u8 (0x01 | (song.sixteenBit ? 0x02 : 0) | 0x10); // present, 16-bit or 8, looped
    b.u8 ((unsigned) song.volume);
    b.text ("sine", 26);
    b.u8 (0x01); // signed
    b.u8 (0); // no default pan
    b.le (sine.size(), 4);
    b.le (0, 4);
    b.le (sine.size(), 4); // loop end
    b.le ((uint64_t) song.sampleRate, 4); // C-5's rate
    b.le (0, 4);
    b.le (0, 4);
    const auto dataPointer = b.size();
    b.le (0, 4);
    b.zeros (4); // no vibrato

    // Packed: a channel byte (with a mask of the parts that follow), then
    // the parts; 0 ends a row.
    Bytes rows;

    for (int row = 0; row < 64; ++row)
    {
        if (const auto note = noteOn (song, row); note >= 0)
        {
            rows.u8 (0x81); // channel 1, a mask follows
            rows.u8 (0x03); // note and sample
            rows.u8 (60 + (unsigned) note); // C-5 and up
            rows.u8 (1);
        }

        if (endsOn (song, row))
        {
            rows.u8 (0x82); // channel 2
            rows.u8 (0x08); // a command
            rows.u8 (jumpsBack (song) ? 2 : 3); // B, or C
            rows.u8 (0);
        }

        rows.u8 (0);
    }

    b.putLe (patternOffset, b.size(), 4);
    b.le (rows.size(), 2); // packed size
    b.le (64, 2); // rows
    b.zeros (4);
    b.append (rows);

    b.putLe (dataPointer, b.size(), 4);

    for (const auto sample : sine)
    {
        if (song.sixteenBit)
            b.le ((uint16_t) toInt16 (sample), 2);
        else
            b.u8 ((uint8_t) toInt8 (sample));
    }

    return b.block();
}
