#pragma once

struct AVFrame;

/** Decoded samples of any FFmpeg sample format to float: integers scaled by
    an exact power of two, so every integer of up to 24 bits survives; of
    floats, NaN becomes silence and an infinity full scale of its sign, the
    rest kept as they are.

    Pure functions: callable from any thread. */
class SampleConversion
{
public:
    /** True for the formats convertChannel() knows. */
    static bool canConvert (int sampleFormat);

    /** Converts `count` samples of channel `ch`, from sample `from` on. */
    static bool convertChannel (const AVFrame& frame, int ch, int from, int count, float* dest);

    /** The bits of the integer samples of a format, or 0 for float. */
    static int getIntegerBits (int sampleFormat, int bitsPerRawSample);

    /** Stereo to mono, into the left channel: the one mix every path uses,
        so that a file read in place and one read by copying give the same
        samples. */
    static void mixIntoLeft (float* left, const float* right, int numFrames);
};
