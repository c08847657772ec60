#pragma once

#include <juce_graphics/juce_graphics.h>

/** Finds the typeface the platform's font matching draws for a family name,
    the way desktop programs do: with substitutes for missing families and
    a preference for fonts that cover the interface language. */
struct FontResolver
{
    /** The matched typeface, or nullptr if nothing usable was found.
        `languageTag` is a tag such as "zh-TW"; it steers the choice towards
        fonts that cover that language. */
    static juce::Typeface::Ptr resolve (const juce::String& family, const juce::String& languageTag);

    /** The file and face index fontconfig picks for the family and language,
        or an empty file. */
    static juce::File findFontFile (const juce::String& family, const juce::String& languageTag, int& faceIndex);
};
