#include "FontResolver.h"

#if ! JUCE_WINDOWS
#include <fontconfig/fontconfig.h>
#endif

juce::File FontResolver::findFontFile (const juce::String& family, const juce::String& languageTag, int& faceIndex)
{
    faceIndex = 0;

#if JUCE_WINDOWS
    juce::ignoreUnused (family, languageTag);
    return {};
#else
    if (FcInit() == FcFalse)
        return {};

    juce::File result;
    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));

    // Simplified and Traditional Chinese need different preferences; the
    // default "en" is left to the platform's own order.
    const auto fcLanguage = languageTag.toLowerCase();
    if (fcLanguage.isNotEmpty() && fcLanguage != "en")
        FcPatternAddString (pattern, FC_LANG, reinterpret_cast<const FcChar8*> (fcLanguage.toRawUTF8()));

    // A Chinese-named family must come out with Chinese glyphs even when the
    // interface is English.
    if (auto* charset = FcCharSetCreate())
    {
        FcCharSetAddChar (charset, 0x5168); // a common ideograph
        FcPatternAddCharSet (pattern, FC_CHARSET, charset);
        FcCharSetDestroy (charset);
    }

    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult matchResult = FcResultNoMatch;
    if (auto* match = FcFontMatch (nullptr, pattern, &matchResult))
    {
        FcChar8* path = nullptr;
        if (FcPatternGetString (match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
        {
            result = juce::File (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (path)));

            int index = 0;
            if (FcPatternGetInteger (match, FC_INDEX, 0, &index) == FcResultMatch)
                faceIndex = index;
        }

        FcPatternDestroy (match);
    }

    FcPatternDestroy (pattern);
    return result;
#endif
}

juce::Typeface::Ptr FontResolver::resolve (const juce::String& family, const juce::String& languageTag)
{
    int faceIndex = 0;
    const auto file = findFontFile (family, languageTag, faceIndex);

    if (! file.existsAsFile())
        return nullptr;

    // JUCE loads the first face of a file held in memory, which is the
    // matched one for plain font files and for the usual CJK collections.
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}
