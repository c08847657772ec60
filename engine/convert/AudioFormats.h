#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Registers JUCE's basic formats (WAV first) in the registry that the panel
    owns and hands to convertToWav. Inputs are read through the decoding
    front end (FfmpegDecoder), whatever the registry holds; what it offers is
    JUCE's own readers, for callers that want to look at a WAV file.
    Called once, on the message thread, before any batch runs. */
void registerAudioFormats (juce::AudioFormatManager& formatManager);
