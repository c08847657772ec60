#include "Localisation.h"

#include "DisplayLanguage.h"
#include "EmbeddedData.h"
#include "FontResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

TranslationTable chooseTranslationTable (const juce::String& languageTag)
{
    // A bare "zh" matches neither list and gets English.
    if (languageTag == "zh-HK" || languageTag == "zh-TW" || languageTag == "zh-MO")
        return TranslationTable::traditionalChinese;

    if (languageTag == "zh-SG" || languageTag == "zh-CN")
        return TranslationTable::simplifiedChinese;

    return TranslationTable::english;
}

const char* getTranslationText (TranslationTable table)
{
    switch (table)
    {
        case TranslationTable::simplifiedChinese:
            return EmbeddedData::languageCN_txt;
        case TranslationTable::traditionalChinese:
            return EmbeddedData::languageTW_txt;
        case TranslationTable::english:
            // English leaves the switch for the final return, which also serves a value outside
            // the enum.
            break;
    }

    return EmbeddedData::languageEN_txt;
}

juce::String getDisplayLanguageTag()
{
#if JUCE_WINDOWS
    return juce::SystemStats::getDisplayLanguage();
#else
    return DisplayLanguage::fromEnvironment();
#endif
}

void installTranslationTable (TranslationTable table)
{
    const juce::String text (juce::CharPointer_UTF8 (getTranslationText (table)));
    // JUCE takes ownership of the new mappings and deletes the ones they replace; false keeps key
    // lookup case-sensitive.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
}

void initialiseLocalisation()
{
    const auto languageTag = getDisplayLanguageTag();
    installTranslationTable (chooseTranslationTable (languageTag));

    auto& lookAndFeel = juce::Desktop::getInstance().getDefaultLookAndFeel();
#if JUCE_WINDOWS
    // Windows draws a missing face with one of its own, often without
    // Chinese glyphs (Wine has no SimSun): paths with Chinese characters
    // would show gaps, whatever the interface language.
    lookAndFeel.setDefaultSansSerifTypefaceName (FontResolver::findInstalledFace ("SimSun", languageTag));
#else
    lookAndFeel.setDefaultSansSerifTypefaceName ("SimSun");

    // JUCE's own font code here neither matches a missing family to a
    // substitute nor reads font collections, so "SimSun" would draw nothing.
    // Ask the platform's font matching for it, as the desktop would.
    if (auto typeface = FontResolver::resolve ("SimSun", languageTag))
        lookAndFeel.setDefaultSansSerifTypeface (typeface);
#endif
}
