#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Registers the formats the program reads, in order: WAV (the default),
    AIFF, FLAC, Ogg Vorbis, then MP3 where the platform's own media reader
    is absent, or on Windows that reader (Windows Media: MP3, WMA, WMV, ASF).
    Called once, on the message thread, before any batch runs. */
void registerAudioFormats (juce::AudioFormatManager& formatManager);
