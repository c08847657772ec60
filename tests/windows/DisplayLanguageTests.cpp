/*
 * Compares the language the system reports with the one the environment announces, then follows it
 * through to the table, a translated string and the default typeface. The expected values come
 * from outside, so the same test serves every session language.
 */
#include "FontResolver.h"
#include "Localisation.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Run once per session language (see CMakeLists.txt): Wine takes the
// language from the locale variables, Windows from the user's settings; in
// both, the program must ask the system and pick the matching table.
TEST (WindowsDisplayLanguage, TheSessionLanguageChoosesTheTable)
{
    const auto expectedTag = juce::SystemStats::getEnvironmentVariable ("SONDREL_EXPECTED_TAG", {});
    const auto expectedTable = juce::SystemStats::getEnvironmentVariable ("SONDREL_EXPECTED_TABLE", {});
    ASSERT_TRUE (expectedTag.isNotEmpty()) << "set SONDREL_EXPECTED_TAG and SONDREL_EXPECTED_TABLE";

    struct Table
    {
        const char* name;
        TranslationTable table;
        const char* start;
    };

    const Table tables[] = {
        { "english", TranslationTable::english, "Start" },
        { "simplified", TranslationTable::simplifiedChinese, "开始" },
        { "traditional", TranslationTable::traditionalChinese, "開始" },
    };

    const auto* expected = std::find_if (std::begin (tables), std::end (tables), [&] (const Table& t)
                                         { return expectedTable == t.name; });
    // An unknown table name ends the test here, before expected is dereferenced below.
    ASSERT_NE (expected, std::end (tables)) << expectedTable;

    const auto tag = getDisplayLanguageTag();
    EXPECT_EQ (tag, expectedTag);
    EXPECT_EQ (chooseTranslationTable (tag), expected->table);

    juce::LookAndFeel_V4 lookAndFeel;
    // Set as the default before initialiseLocalisation, whose effect on its typeface is checked
    // below.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    initialiseLocalisation();

    EXPECT_EQ (TRANS ("Start"), juce::String (juce::CharPointer_UTF8 (expected->start)));
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (15.0f))->getName(), FontResolver::findInstalledFace ("SimSun", tag));

    // lookAndFeel is a local, so it stops being the default before it is destroyed; clearing the
    // mappings keeps the translations from reaching another test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
