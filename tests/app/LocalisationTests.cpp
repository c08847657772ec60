/*
 * Checks the path from the system's locale to the words and font on screen: a locale name becomes
 * a language tag, the tag picks a translation table, and the installed table answers TRANS.
 * Further tests check that "SimSun" resolves to a usable font and that the conversion outcomes'
 * reasons are translated. Several tests change state the whole process shares, namely the current
 * mappings, the environment and the default look and feel, so they must tidy up after themselves.
 */
#include "ConversionOutcome.h"
#include "DisplayLanguage.h"
#include "FontResolver.h"
#include "Localisation.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Puts the English table back after a test that installed another. */
struct TableGuard
{
    // With no mappings set, TRANS gives back its key. Being a destructor, this also runs when an
    // ASSERT leaves the test early.
    ~TableGuard() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

TEST (DisplayLanguage, LocaleNamesGiveTags)
{
    // The encoding after the dot and the modifier after the @ are dropped, and the underscore
    // becomes a hyphen, so "zh_HK.UTF-8@stroke" gives "zh-HK". "C", "POSIX" and an empty name name
    // no language and give "en".
    const std::pair<const char*, const char*> cases[] = {
        { "zh_TW.UTF-8", "zh-TW" },
        { "zh_CN.UTF-8", "zh-CN" },
        { "zh_HK.UTF-8@stroke", "zh-HK" },
        { "en_US.UTF-8", "en-US" },
        { "de_DE@euro", "de-DE" },
        { "ja", "ja" },
        { "C", "en" },
        { "C.UTF-8", "en" },
        { "POSIX", "en" },
        { "", "en" },
    };

    for (const auto& [locale, tag] : cases)
        EXPECT_EQ (DisplayLanguage::fromLocaleName (locale), tag) << locale;
}

// The locale variables are how POSIX sessions give the language; Windows
// asks the system instead (tests/windows).
#if ! JUCE_WINDOWS
TEST (DisplayLanguage, VariablesAreReadInPrecedenceOrder)
{
    struct Environment
    {
        // Null means the variable is unset, "" that it is set but empty.
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };

    // LC_ALL goes before LC_MESSAGES, and that before LANG. The second row shows that an empty
    // LC_ALL is passed over like an unset one, so LC_MESSAGES decides.
    const Environment cases[] = {
        { "zh_TW.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8", "zh-TW" },
        { "", "zh_CN.UTF-8", "en_US.UTF-8", "zh-CN" },
        { nullptr, nullptr, "zh_TW.UTF-8", "zh-TW" },
        { nullptr, nullptr, nullptr, "en" },
    };

    auto set = [] (const char* name, const char* value)
    {
        if (value == nullptr)
            unsetenv (name);
        else
            setenv (name, value, 1);
    };

    // Read before the loop overwrites them, as the environment belongs to the whole process.
    const auto saved = std::array<juce::String, 3> { juce::SystemStats::getEnvironmentVariable ("LC_ALL", {}),
                                                     juce::SystemStats::getEnvironmentVariable ("LC_MESSAGES", {}),
                                                     juce::SystemStats::getEnvironmentVariable ("LANG", {}) };

    for (const auto& env : cases)
    {
        set ("LC_ALL", env.lcAll);
        set ("LC_MESSAGES", env.lcMessages);
        set ("LANG", env.lang);
        // EXPECT rather than ASSERT, so that a mismatch does not skip the lines after the loop.
        EXPECT_EQ (DisplayLanguage::fromEnvironment(), env.expected);
    }

    set ("LC_ALL", saved[0].toRawUTF8());
    set ("LC_MESSAGES", saved[1].toRawUTF8());
    set ("LANG", saved[2].toRawUTF8());
}

#endif

TEST (Localisation, TagChoosesTableExactly)
{
    // The match is on the whole tag and on its case: "zh-TW" finds the traditional table, while
    // "zh-tw", a bare "zh" and the unlisted "zh-MY" all fall to English.
    const std::pair<const char*, TranslationTable> cases[] = {
        { "zh-HK", TranslationTable::traditionalChinese },
        { "zh-TW", TranslationTable::traditionalChinese },
        { "zh-MO", TranslationTable::traditionalChinese },
        { "zh-SG", TranslationTable::simplifiedChinese },
        { "zh-CN", TranslationTable::simplifiedChinese },
        { "zh", TranslationTable::english },
        { "zh-MY", TranslationTable::english },
        { "zh-tw", TranslationTable::english },
        { "ZH-CN", TranslationTable::english },
        { "en-US", TranslationTable::english },
        { "ja-JP", TranslationTable::english },
        { "de-DE", TranslationTable::english },
        { "en", TranslationTable::english },
    };

    for (const auto& [tag, table] : cases)
        EXPECT_EQ (chooseTranslationTable (tag), table) << tag;
}

TEST (Localisation, InstalledTableAnswersLookups)
{
    TableGuard guard;

    struct Lookup
    {
        TranslationTable table;
        const char* key;
        const char* expected;
    };

    // A key that the table lacks comes back unchanged, and case counts: "Start" is translated but
    // "start" is not. The "done_string" row shows that an English text can differ from its key.
    const Lookup cases[] = {
        { TranslationTable::traditionalChinese, "Start", "開始" },
        { TranslationTable::simplifiedChinese, "Start", "开始" },
        { TranslationTable::english, "Start", "Start" },
        { TranslationTable::traditionalChinese, "Sample Rate:", "采样率:" },
        { TranslationTable::traditionalChinese, "Bit Depth:", "位深度:" },
        { TranslationTable::simplifiedChinese, "mono", "单声道" },
        { TranslationTable::traditionalChinese, "stereo", "立體聲" },
        { TranslationTable::english, "done_string", "\n\nall done!\nYou can check then output files and close this application." },
        { TranslationTable::english, "no such key", "no such key" },
        { TranslationTable::simplifiedChinese, "start", "start" },
    };

    for (const auto& lookup : cases)
    {
        installTranslationTable (lookup.table);
        // Both strings are marked as UTF-8 because juce::String takes a plain char pointer for
        // ASCII, which would garble the Chinese.
        EXPECT_EQ (TRANS (juce::String (juce::CharPointer_UTF8 (lookup.key))), juce::String (juce::CharPointer_UTF8 (lookup.expected))) << lookup.key;
    }
}

// fontconfig picks the face for "SimSun" off Windows only.
#if ! JUCE_WINDOWS
TEST (Localisation, DefaultSansSerifNameIsSimSunInEveryLanguage)
{
    TableGuard guard;
    juce::LookAndFeel_V4 lookAndFeel;
    // Set before initialiseLocalisation runs, because the check below reads the typeface from this
    // object.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // LC_ALL outranks the other locale variables, so the language of the session running the test
    // has no say.
    setenv ("LC_ALL", "en_US.UTF-8", 1);
    initialiseLocalisation();
    unsetenv ("LC_ALL");

    EXPECT_EQ (TRANS ("Start"), "Start");
    // Compared with what the resolver finds, not with a literal name, since fontconfig may put
    // another installed face in SimSun's place.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (15.0f))->getName(),
               FontResolver::resolve ("SimSun", "en")->getName());

    // Null brings back JUCE's own default before the local object is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (FontResolver, SimSunResolvesToAFontWithChineseGlyphs)
{
    for (const auto* tag : { "zh-CN", "zh-TW", "en" })
    {
        SCOPED_TRACE (tag);
        auto typeface = FontResolver::resolve ("SimSun", tag);
        ASSERT_NE (typeface, nullptr) << "install a CJK font (fonts-wqy-microhei)";

        // A font without the glyph draws the same empty box for each
        // character; real glyphs differ in shape and are not glyph 0.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String (juce::CharPointer_UTF8 ("開始开始")), glyphs, offsets);
        // An ASSERT, because the glyphs are indexed below: one is expected for each of the four
        // characters.
        ASSERT_EQ (glyphs.size(), 4);
        for (auto glyph : glyphs)
            EXPECT_GT (glyph, 0);
        // Places 0 and 2 hold the traditional and the simplified form of the same character, which
        // a real Chinese font draws differently.
        EXPECT_NE (glyphs[0], glyphs[2]);

        juce::Font font (typeface);
        font.setHeight (15.0f);
        // Latin text must have sensible widths too: 12 characters at height 15 have to average
        // more than about 3.3 each.
        EXPECT_GT (font.getStringWidthFloat ("Sample Rate:"), 40.0f);
    }
}

#endif

TEST (Localisation, EveryLogReasonIsTranslated)
{
    TableGuard guard;

    for (auto table : { TranslationTable::english, TranslationTable::simplifiedChinese, TranslationTable::traditionalChinese })
    {
        // Parsed straight from the table's text without being installed, so the result does not
        // depend on the current mappings.
        const juce::LocalisedStrings strings (juce::String (juce::CharPointer_UTF8 (getTranslationText (table))), false);

        // Walks the enum by number, so its values must be consecutive, and a new outcome is
        // checked only if it lies no later than lastConversionOutcome.
        for (auto outcome = (int) ConversionOutcome::alreadyInTargetForm; outcome <= (int) lastConversionOutcome; ++outcome)
        {
            const auto key = getOutcomeReasonKey ((ConversionOutcome) outcome);
            ASSERT_TRUE (key.isNotEmpty());
            // Asked of the mappings because translate hides a missing key by returning the key
            // itself.
            EXPECT_TRUE (strings.getMappings().containsKey (key)) << key;

            // English may use the key as its text; in a Chinese table that would be a line left
            // untranslated.
            if (table != TranslationTable::english)
                EXPECT_NE (strings.translate (key), key) << key;
        }
    }
}
