#include "AudioFormats.h"

void registerAudioFormats (juce::AudioFormatManager& formatManager)
{
    formatManager.registerBasicFormats();

#if JUCE_USE_MP3AUDIOFORMAT
    // Where the platform has no media reader of its own, JUCE's decoder
    // fills in; it comes after the basic formats so they are tried first.
    formatManager.registerFormat (new juce::MP3AudioFormat(), false);
#endif

#if JUCE_WINDOWS && ! JUCE_USE_WINDOWS_MEDIA_FORMAT
    // MinGW builds leave it out of the basic formats; the system's Windows
    // Media runtime reads MP3 and the Windows Media files. Last, so the
    // formats read by our own code are tried first.
    formatManager.registerFormat (new juce::WindowsMediaAudioFormat(), false);
#endif
}
