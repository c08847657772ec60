#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>

/** Delivers the audio of one input file as blocks of float samples, mixed
    to the one or two channels the conversion uses.

    Samples from integer sources are scaled by an exact power of two, so
    every integer of up to 24 bits survives the trip. */
class BlockDecoder
{
public:
    virtual ~BlockDecoder() = default;

    /** How many frames the file will probably give: for progress only. The
        stream ends where read() returns 0, whatever this said. */
    virtual juce::int64 getLengthInFrames() const = 0;

    /** Decodes up to maxFrames frames into dest (one pointer per delivered
        channel). Returns the frames delivered, 0 at the end of the data, or
        -1 when the data turned out to be damaged (or otherwise unusable). */
    virtual int read (float* const* dest, int maxFrames) = 0;

    /** As read(), without the copy: `frames` is set to one pointer per
        delivered channel into the decoder's own samples, valid until the
        next call. */
    virtual int readInPlace (const float* const*& frames, int maxFrames) = 0;

    /** What the samples read() delivers are. */
    struct Format
    {
        double sampleRate = 0.0;
        int numChannels = 0; // delivered: one or two
        int integerBits = 0; // the bits of the integers the samples exactly are, or 0
    };

    /** After read() or readInPlace() returned 0: the format in which the
        stream goes on, where it goes on in another (the next link of a
        chained Ogg file), and read() delivers that from then on; nothing at
        the end of the stream. */
    virtual std::optional<Format> beginNextFormat() { return std::nullopt; }

protected:
    /** read() for a decoder whose readInPlace() does the work: copies what
        that gives out, numChannels channels of it. */
    int readByCopying (float* const* dest, int maxFrames, int numChannels)
    {
        int done = 0;

        while (done < maxFrames)
        {
            const float* const* frames = nullptr;
            const auto numRead = readInPlace (frames, maxFrames - done);

            if (numRead < 0)
                return -1;

            if (numRead == 0)
                break;

            for (int ch = 0; ch < numChannels; ++ch)
                std::copy_n (frames[ch], numRead, dest[ch] + done);

            done += numRead;
        }

        return done;
    }
};
