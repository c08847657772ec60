/*
 * Fills the given registry with the formats JUCE itself provides.
 */
#include "AudioFormats.h"

void registerAudioFormats (juce::AudioFormatManager& formatManager)
{
    formatManager.registerBasicFormats();
}
