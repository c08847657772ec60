/*
 * Checks how Wording joins labels, lists, asides and counts, with and without a translation table.
 * The tests install a table as JUCE's current mappings, which are shared by the whole process,
 * compare the result, and then take it away again with nullptr. A table left in place would change
 * the texts that later cases and tests get.
 */
#include "EmbeddedData.h"
#include "Wording.h"

#include <gtest/gtest.h>

namespace
{
// The plain const char* constructor of juce::String expects ASCII, so literals and tables with
// Chinese text must go through CharPointer_UTF8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (Wording, JoinsWithTheMarksOfTheTable)
{
    struct Case
    {
        const char* table; // nullptr: no table, the English keys
        const char* labelled;
        const char* list;
        const char* aside;
    };

    const Case cases[] = {
        { nullptr, "label: 50% /x", "a, b, c", "a (50% /x)" },
        { EmbeddedData::languageEN_txt, "label: 50% /x", "a, b, c", "a (50% /x)" },
        { EmbeddedData::languageCN_txt, "label：50% /x", "a，b，c", "a（50% /x）" },
        { EmbeddedData::languageTW_txt, "label：50% /x", "a，b，c", "a（50% /x）" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.table == nullptr ? "none" : juce::String (c.table).upToFirstOccurrenceOf ("\n", false, false));

        // setCurrentMappings takes ownership of the new object, so nothing here deletes it; false
        // keeps the lookup of keys case-sensitive.
        if (c.table != nullptr)
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (utf8 (c.table), false));

        // A value holding the marks is no pattern: "%s" in a name stays.
        EXPECT_EQ (Wording::labelled ("label", "50% /x"), utf8 (c.labelled));
        EXPECT_EQ (Wording::list ({ "a", "b", "c" }), utf8 (c.list));
        EXPECT_EQ (Wording::aside ("a", "50% /x"), utf8 (c.aside));
        // Built from plain values the result is a (b), and swapping the letters gives %s (%s).
        // Filling one mark after the other could instead put the second value into a %s that came
        // with the first.
        EXPECT_EQ (Wording::aside ("%s", "%s"), Wording::aside ("a", "b").replace ("a", "%s").replace ("b", "%s"));

        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // A full-width mark has its own room; an ASCII one is followed by a space.
    EXPECT_EQ (Wording::followedBy ("name:", "other"), "name: other");
    EXPECT_EQ (Wording::followedBy (utf8 ("名称："), "other"), utf8 ("名称：other"));
    EXPECT_EQ (Wording::followedBy (utf8 ("名称（空）"), "other"), utf8 ("名称（空）other"));
    EXPECT_EQ (Wording::followedBy (utf8 ("名称"), "other"), utf8 ("名称 other"));
}

TEST (Wording, CountsTakeTheNounOfTheirNumber)
{
    const char* one = "added for the next batch: 1 file";
    // The singular key holds its 1 as text, while the plural key takes the number through %d.
    // Among the English rows only 1 picks the singular; 0 and 21 take the plural.
    const char* many = "added for the next batch: %d files";

    const std::tuple<const char*, int, const char*> cases[] = {
        { nullptr, 1, "added for the next batch: 1 file" },
        { nullptr, 2, "added for the next batch: 2 files" },
        { nullptr, 0, "added for the next batch: 0 files" },
        { nullptr, 21, "added for the next batch: 21 files" },
        { EmbeddedData::languageCN_txt, 1, "已添加到下一批：1 个文件" },
        { EmbeddedData::languageCN_txt, 3, "已添加到下一批：3 个文件" },
        { EmbeddedData::languageTW_txt, 3, "已加入下一批：3 個檔案" },
    };

    for (const auto& [table, number, expected] : cases)
    {
        if (table != nullptr)
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (utf8 (table), false));

        EXPECT_EQ (Wording::count (number, one, many), utf8 (expected)) << number;

        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}

TEST (Wording, KeysBeyondAsciiAreReadAsUtf8)
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (utf8 (EmbeddedData::languageTW_txt), false));
    EXPECT_EQ (Wording::translateUtf8 ("Save log…"), utf8 ("儲存日誌…"));
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (Wording::translateUtf8 ("Save log…"), utf8 ("Save log\xe2\x80\xa6"));
}
