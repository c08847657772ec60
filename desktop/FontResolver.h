#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Finds the typeface the platform's font matching draws for a family name,
    the way desktop programs do: with substitutes for missing families and
    a preference for fonts that cover the interface language. */
struct FontResolver
{
    /** The matched typeface, or nullptr if nothing usable was found.
        `languageTag` is a tag such as "zh-TW"; it steers the choice towards
        fonts that cover that language. Through fontconfig; nullptr on
        Windows, which matches names itself (see findInstalledFace). */
    static juce::Typeface::Ptr resolve (const juce::String& family, const juce::String& languageTag);

    /** The file and face index fontconfig picks for the family and language,
        or an empty file. */
    static juce::File findFontFile (const juce::String& family, const juce::String& languageTag, int& faceIndex);

    /** Windows: the installed face to ask for in place of a family with
        Chinese glyphs, such as "SimSun". Windows draws a missing face with a
        face of its own, often one without Chinese glyphs (Wine has no
        SimSun), so the family is kept only if it is installed. Elsewhere
        the family unchanged. */
    static juce::String findInstalledFace (const juce::String& family, const juce::String& languageTag);

    /** The choice findInstalledFace makes: the family if installed, else
        the first installed face of getChineseFaces, else what
        `findAnyChineseFace` returns (an installed face with a Chinese
        character set; asked only then), else the family. */
    static juce::String chooseFace (const juce::String& family,
                                    const juce::String& languageTag,
                                    const std::function<bool (const juce::String&)>& isInstalled,
                                    const std::function<juce::String()>& findAnyChineseFace);

    /** Faces with Chinese glyphs, best first for the language: Traditional
        Chinese faces first for zh-TW, zh-HK and zh-MO, Simplified first
        otherwise; Windows' own, then Japanese ones (whose ideographs serve),
        then those that Linux systems and Wine users install. */
    static juce::StringArray getChineseFaces (const juce::String& languageTag);
};
