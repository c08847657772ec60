/*
 * Checks the choice of a font face against lists of installed faces written in the tests. The
 * first test hands each row's list to chooseFace through two callbacks, one telling whether a
 * named face is there and one standing for the search through every font, and notes whether that
 * search was called. The second compares the candidate lists themselves, first by their leading
 * face and then, once sorted, by their content.
 */
#include "FontResolver.h"

#include <gtest/gtest.h>

// The choice of a Windows face for "SimSun", from the installed faces.
TEST (FontResolver, ChoosesTheAskedFaceElseAChineseOneForTheLanguage)
{
    struct Case
    {
        const char* what;
        juce::StringArray installed;
        const char* languageTag;
        const char* expected;
        // Whether every installed font is looked through for a Chinese
        // character set: only when no known face is there.
        bool searchesAll;
    };

    const Case cases[] = {
        { "asked face there", { "SimSun", "Microsoft YaHei" }, "en-US", "SimSun", false },
        { "asked face there, Traditional session", { "SimSun", "PMingLiU" }, "zh-TW", "SimSun", false },
        { "names match without case", { "simsun" }, "en-US", "SimSun", false },
        { "Simplified first", { "PMingLiU", "Microsoft YaHei" }, "zh-CN", "Microsoft YaHei", false },
        { "Simplified first in English", { "PMingLiU", "SimHei" }, "en-US", "SimHei", false },
        { "Traditional first", { "Microsoft YaHei", "PMingLiU" }, "zh-TW", "PMingLiU", false },
        { "Traditional first in Hong Kong", { "NSimSun", "Microsoft JhengHei" }, "zh-HK", "Microsoft JhengHei", false },
        { "Windows' own before a Japanese one", { "MS Gothic", "Microsoft JhengHei" }, "en-US", "Microsoft JhengHei", false },
        { "a Japanese one before Linux ones", { "WenQuanYi Micro Hei", "MS Gothic" }, "en-US", "MS Gothic", false },
        { "what Wine finds on Linux", { "Tahoma", "WenQuanYi Micro Hei" }, "en-US", "WenQuanYi Micro Hei", false },
        { "Noto before WenQuanYi", { "WenQuanYi Micro Hei", "Noto Sans CJK SC" }, "en-US", "Noto Sans CJK SC", false },
        { "Noto Traditional in Taiwan", { "Noto Sans CJK SC", "Noto Sans CJK TC" }, "zh-TW", "Noto Sans CJK TC", false },
        { "a known face before any other", { "Some Chinese Face", "Droid Sans Fallback" }, "en-US", "Droid Sans Fallback", false },
        { "any face with a Chinese character set", { "Tahoma", "Some Chinese Face" }, "en-US", "Some Chinese Face", true },
        { "none at all: the asked name", { "Tahoma" }, "en-US", "SimSun", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool searchedAll = false;
        // The order of preference decides, not the order of the list: with PMingLiU before
        // Microsoft YaHei, zh-CN must still give Microsoft YaHei.
        const auto chosen = FontResolver::chooseFace (
            "SimSun",
            c.languageTag,
            [&] (const juce::String& face)
            { return c.installed.contains (face, true); },
            [&]
            {
                // Set before the result is known, so a search that finds nothing counts too: with
                // Tahoma alone this returns an empty string, and SimSun is expected back.
                searchedAll = true;
                return c.installed.contains ("Some Chinese Face") ? juce::String ("Some Chinese Face") : juce::String();
            });

        // Case is ignored here as well, so the row with "simsun" installed passes with either
        // spelling.
        EXPECT_TRUE (chosen.equalsIgnoreCase (c.expected)) << chosen;
        EXPECT_EQ (searchedAll, c.searchesAll);
    }
}

// Every face is named once, in both orders.
TEST (FontResolver, BothOrdersNameTheSameFaces)
{
    auto simplified = FontResolver::getChineseFaces ("zh-CN");
    auto traditional = FontResolver::getChineseFaces ("zh-TW");
    EXPECT_EQ (simplified[0], "Microsoft YaHei");
    EXPECT_EQ (traditional[0], "Microsoft JhengHei");
    EXPECT_EQ (FontResolver::getChineseFaces ("en"), simplified);

    // The comparison for "en" has to come before this point, as the sorts below change both lists
    // in place.
    const auto count = simplified.size();
    simplified.sort (true);
    traditional.sort (true);
    EXPECT_EQ (simplified, traditional);
    // Sorting brings equal names together but drops none; a shorter list after this would mean a
    // face was named twice.
    simplified.removeDuplicates (true);
    EXPECT_EQ (simplified.size(), count);
}
