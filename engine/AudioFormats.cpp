#include "AudioFormats.h"

void registerAudioFormats (juce::AudioFormatManager& formatManager)
{
    formatManager.registerBasicFormats();

#if JUCE_USE_MP3AUDIOFORMAT
    // Where the platform has no media reader of its own, JUCE's decoder
    // fills in; it comes after the basic formats so they are tried first.
    formatManager.registerFormat (new juce::MP3AudioFormat(), false);
#endif
}
