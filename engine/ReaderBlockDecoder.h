#pragma once

#include "BlockDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Decodes through a JUCE reader; used for the formats whose readers report
    their data faithfully (WAV and AIFF once their header was checked, MP3).
    A reader on a GuardedInputStream reports a file cut short meanwhile as
    damage. */
class ReaderBlockDecoder : public BlockDecoder
{
public:
    ReaderBlockDecoder (std::unique_ptr<juce::AudioFormatReader> readerToUse, int numChannelsToDecode);

    juce::int64 getLengthInFrames() const override;
    int read (float* const* dest, int maxFrames) override;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    int numChannels;
    juce::int64 position = 0;
};
