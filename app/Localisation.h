#pragma once

#include <juce_core/juce_core.h>

/** The three interface tables. */
enum class TranslationTable
{
    english,
    simplifiedChinese,
    traditionalChinese
};

/** Picks the table for a display language tag such as "zh-TW". The match is
    exact and case-sensitive; anything unknown gets English. */
TranslationTable chooseTranslationTable (const juce::String& languageTag);

/** The embedded text of a table. */
const char* getTranslationText (TranslationTable table);

/** The display language tag of the user's session ("zh-TW", "en-US", "en"). */
juce::String getDisplayLanguageTag();

/** Installs the table for the display language and the default typeface.
    Called once, by the application object's constructor, before any window
    exists. */
void initialiseLocalisation();

/** Installs one table; used by initialiseLocalisation and by tests. */
void installTranslationTable (TranslationTable table);
