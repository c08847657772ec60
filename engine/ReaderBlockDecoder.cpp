#include "ReaderBlockDecoder.h"

#include "GuardedInputStream.h"

ReaderBlockDecoder::ReaderBlockDecoder (std::unique_ptr<juce::AudioFormatReader> readerToUse, int numChannelsToDecode)
    : reader (std::move (readerToUse)),
      numChannels (numChannelsToDecode)
{
}

juce::int64 ReaderBlockDecoder::getLengthInFrames() const
{
    return reader->lengthInSamples;
}

int ReaderBlockDecoder::read (float* const* dest, int maxFrames)
{
    const auto numFrames = (int) juce::jmin ((juce::int64) maxFrames, reader->lengthInSamples - position);

    if (numFrames <= 0)
        return 0;

    // The reader hands out left-justified 32-bit integers (or float bit
    // patterns), converted here in place: JUCE's own float conversion
    // scales by 1 / 0x7fffffff, which is not exact.
    int* ints[2] = { reinterpret_cast<int*> (dest[0]), numChannels > 1 ? reinterpret_cast<int*> (dest[1]) : nullptr };

    if (! reader->read (ints, numChannels, position, numFrames, false))
        return -1;

    // The file shrank under the reader, which then made up silence.
    if (auto* guard = dynamic_cast<GuardedInputStream*> (reader->input); guard != nullptr && guard->lostData())
        return -1;

    position += numFrames;

    if (! reader->usesFloatingPointData)
    {
        constexpr float scale = 1.0f / 2147483648.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = dest[ch];
            const auto* source = ints[ch];

            for (int i = 0; i < numFrames; ++i)
                samples[i] = (float) source[i] * scale;
        }
    }

    return numFrames;
}
