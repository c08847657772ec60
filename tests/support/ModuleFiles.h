#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Tracker modules written byte by byte: ProTracker (MOD, 4 channels),
    Scream Tracker 3, FastTracker 2 (XM 1.04) and Impulse Tracker (in
    sample mode), each with one looped sine sample and one pattern that the
    song plays once. */
class ModuleFiles
{
public:
    /** How the song's pattern ends. */
    enum class Ending
    {
        playsOut, // all 64 rows
        breaks, // a pattern break on `lastRow`: the song's end
        jumpsBack // a jump to the song's start on `lastRow`
    };

    struct Song
    {
        // The sample: `sampleFrames` holding `sampleCycles` whole periods
        // of a sine, so that it loops without a seam, at `peak` of full
        // scale; 16-bit or 8-bit (MOD's are always 8-bit).
        int sampleFrames = 256;
        int sampleCycles = 8;
        double peak = 0.5;
        bool sixteenBit = false;

        // The rate the sample plays at for S3M's C-4 and IT's C-5. MOD's
        // C plays at 3546895 / 428 Hz, XM's C-4 at 8363 Hz.
        int sampleRate = 8363;
        int volume = 64; // of 64

        // Semitones above C (0 to 11), one on every `rowsPerNote`th row
        // from row 0, on the first channel (in MOD, on the first two: a
        // left and a right one).
        std::vector<int> notes { 0 };
        int rowsPerNote = 4;

        // Ticks a row and tempo (BPM). MOD's are set by effects on row 0,
        // which still lasts the default six ticks at 125 BPM.
        int speed = 6;
        int tempo = 125;

        // Channels of S3M and XM; the ending's effect is on the second.
        int numChannels = 2;
        Ending ending = Ending::playsOut;
        int lastRow = 63;
    };

    static juce::MemoryBlock mod (const Song& song);
    static juce::MemoryBlock s3m (const Song& song);
    static juce::MemoryBlock xm (const Song& song);
    static juce::MemoryBlock it (const Song& song);
};
