#pragma once

#include <juce_core/juce_core.h>

/** Looks at the header of an input file before any decoder sees it.

    Values no decoder should be trusted with (no channels, absurd rates,
    huge channel counts), WAV or AIFF data that claims more bytes than
    the file holds, and AIFF marker or comment counts their chunk cannot
    hold are caught here, because JUCE's readers would fill the gap with
    silence or misbehave. Ogg files must end with a complete last
    page. Anything else can only be MP3, and JUCE's MP3 decoder must only
    see a clean chain of frames without intensity stereo: it resynchronises
    on junk anywhere in a file, and its intensity-stereo code writes past
    its buffers on crafted data. */
class InputHeaderCheck
{
public:
    enum class Verdict
    {
        plausible, // nothing wrong was found
        damaged, // truncated, or impossible values
        unsupported // a valid file of a variant the readers cannot decode
    };

    static Verdict check (juce::InputStream& input);

    /** True if the input, from its current position, is a chain of MP3
        frames that JUCE's decoder may be given. */
    static bool isCleanMp3 (juce::InputStream& input) { return checkMp3 (input) == Verdict::plausible; }

    static constexpr int maxChannels = 256;
    static constexpr double minSampleRate = 1000.0, maxSampleRate = 1536000.0;

private:
    static Verdict checkWav (juce::InputStream& input, bool isRf64);
    static Verdict checkAiff (juce::InputStream& input);
    static bool isWavChunkJuceReads (const uint8_t* header);
    static bool extensibleLayoutFits (juce::InputStream& input, juce::int64 numChannels);
    static bool entriesFit (juce::InputStream& input, juce::int64 body, juce::int64 size, bool isMarkers);
    static Verdict checkFlac (juce::InputStream& input);
    static Verdict checkOgg (juce::InputStream& input);
    static Verdict checkMp3 (juce::InputStream& input);
    static juce::int64 id3Size (const uint8_t* id3Header);
    static bool containsFrameSync (juce::InputStream& input, juce::int64 start, juce::int64 end);
    static bool isPlausible (juce::int64 numChannels, double sampleRate);
};
