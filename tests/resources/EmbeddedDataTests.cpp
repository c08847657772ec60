/*
 * These tests pin the resources compiled into the program: the translation tables, the JSON
 * parameter list and the icon. The tables are cut to their first 28 lines and compared with exact
 * sizes and sample lines, then their keys are compared across languages. The JSON is parsed and
 * checked group by group, and the icon is decoded from memory. Text resources are read as C
 * strings throughout, so the first test's check that they end in a zero and contain none earlier
 * underlies the others.
 */
#include "EmbeddedData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <map>
#include <rapidjson/document.h>

namespace
{
// JUCE takes a plain char pointer as ASCII, so the UTF-8 has to be named for the Chinese tables to
// survive.
juce::String textOf (const char* data)
{
    return juce::String (juce::CharPointer_UTF8 (data));
}

/** The first `count` lines of a table, each with its line feed. */
std::string firstLines (const char* data, int count)
{
    // `end` is always just past the last line feed found: for "a\nb\nc\n" and a count of 2 it goes
    // 0, 2, 4 and the result is "a\nb\n". The text must hold at least `count` line feeds, because
    // a miss turns npos + 1 into 0.
    std::string text (data);
    size_t end = 0;
    for (int i = 0; i < count; ++i)
        end = text.find ('\n', end) + 1;
    return text.substr (0, end);
}

// Empty lines are kept and text after the last line feed is dropped: "a\n\nb\n" gives "a", "" and
// "b". A prefix from firstLines therefore splits into exactly its own number of lines.
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    return lines;
}

struct TableCase
{
    const char* name;
    const char* data;
    // Bytes in the first 28 lines, line feeds included; a Chinese character counts as three.
    size_t originalSize;
    std::map<int, std::string> lines; // 1-based line number -> exact text
};

// The doubled backslashes stand for a backslash and an n in the table itself, so "done_string" is
// one line of the file, not several.
const TableCase tables[] = {
    { "EN", EmbeddedData::languageEN_txt, 917, {
                                                   { 1, "language: English" },
                                                   { 2, "countries: *" },
                                                   { 4, "\"mono\"=\"mono\"" },
                                                   { 14, "\"Start\"=\"Start\"" },
                                                   { 23, "\"done_string\"=\"\\n\\nall done!\\nYou can check then output files and close this application.\"" },
                                                   { 28, "\"Add an audio file\"=\"Add an audio file\"" },
                                               } },
    { "CN", EmbeddedData::languageCN_txt, 975, {
                                                   { 1, "language: Chinese" },
                                                   { 2, "countries: CN SG" },
                                                   { 4, "\"mono\"=\"单声道\"" },
                                                   { 14, "\"Start\"=\"开始\"" },
                                                   { 23, "\"done_string\"=\"\\n\\n全部完成!\\n你可以检查一下输出文件，并关掉这个软件.\"" },
                                                   { 28, "\"Add an audio file\"=\"添加一个音频文件\"" },
                                               } },
    { "TW", EmbeddedData::languageTW_txt, 977, {
                                                   { 1, "language: Chinese" },
                                                   { 2, "countries: TW HK" },
                                                   { 4, "\"mono\"=\"單聲道\"" },
                                                   { 14, "\"Start\"=\"開始\"" },
                                                   { 23, "\"done_string\"=\"\\n\\n全部完成!\\n你可以檢查一下輸出文件，並關掉這個軟件。\"" },
                                                   { 28, "\"Add an audio file\"=\"添加一個音頻文件\"" },
                                               } },
};
} // namespace

TEST (EmbeddedData, ResourcesAreZeroTerminatedCopiesOfTheirFiles)
{
    EXPECT_EQ (EmbeddedData::comboList_jsonSize, 1056);
    // strlen stops at the first zero, so equality with the size shows both that the terminator is
    // there and that no zero comes earlier.
    EXPECT_EQ (std::strlen (EmbeddedData::comboList_json), 1056u);
    EXPECT_EQ (EmbeddedData::comboList_json[1055], '\n');

    EXPECT_EQ (std::strlen (EmbeddedData::languageEN_txt), (size_t) EmbeddedData::languageEN_txtSize);
    EXPECT_EQ (std::strlen (EmbeddedData::languageCN_txt), (size_t) EmbeddedData::languageCN_txtSize);
    EXPECT_EQ (std::strlen (EmbeddedData::languageTW_txt), (size_t) EmbeddedData::languageTW_txtSize);
}

TEST (EmbeddedData, TranslationTablesKeepTheirOriginal28Lines)
{
    for (const auto& table : tables)
    {
        SCOPED_TRACE (table.name);
        // Only the first 28 lines are held to the fixed size, so entries can be added after them
        // without touching these numbers.
        const auto prefix = firstLines (table.data, 28);
        EXPECT_EQ (prefix.size(), table.originalSize);
        EXPECT_EQ (prefix.find ('\r'), std::string::npos);
        EXPECT_EQ (prefix.find (" \n"), std::string::npos);
        // Checked on the whole table, not the prefix, which ends in a line feed by construction.
        EXPECT_EQ (std::string (table.data).back(), '\n');

        const auto lines = splitLines (prefix);
        ASSERT_EQ (lines.size(), 28u);

        for (const auto blank : { 3, 8, 15 })
            EXPECT_EQ (lines[(size_t) blank - 1], "") << "line " << blank;

        for (const auto& [number, text] : table.lines)
            EXPECT_EQ (lines[(size_t) number - 1], text) << "line " << number;
    }
}

TEST (EmbeddedData, AllTablesHaveTheSameKeysInTheSameOrder)
{
    // Takes the text between the opening quote and the first "=" with its quotes: "mono"="单声道"
    // gives mono. Header and blank lines don't start with a quote and are passed over.
    auto keysOf = [] (const char* data)
    {
        juce::StringArray keys, lines;
        lines.addLines (textOf (data));
        for (const auto& line : lines)
            if (line.startsWithChar ('"'))
                keys.add (line.upToFirstOccurrenceOf ("\"=\"", false, false).substring (1));
        return keys;
    };

    const auto english = keysOf (EmbeddedData::languageEN_txt);
    // The original 28 lines less two headers and three blanks leave 23 entries. The minimum also
    // keeps the comparisons below from passing on empty lists.
    EXPECT_GE (english.size(), 23);
    EXPECT_EQ (english, keysOf (EmbeddedData::languageCN_txt));
    EXPECT_EQ (english, keysOf (EmbeddedData::languageTW_txt));
}

TEST (EmbeddedData, ParameterListParsesToThreeGroups)
{
    rapidjson::Document list;
    list.Parse (EmbeddedData::comboList_json);
    ASSERT_FALSE (list.HasParseError());
    // Looking up a member by name requires an object, so this has to hold before the first lookup.
    ASSERT_TRUE (list.IsObject());
    EXPECT_STREQ (list["name"].GetString(), "SND WAVE Parameter");

    struct Group
    {
        const char* key;
        // A position in `values`, counted from 0, not a value: 6 is 44100 Hz, 1 is 16 bit and 0 is
        // one channel.
        int defaultIndex;
        const char* suffix;
        std::vector<int> values;
    };

    const Group groups[] = {
        { "samplerate", 6, "Hz", { 192000, 176400, 96000, 88200, 64000, 48000, 44100, 32000, 22050, 16000, 11025, 8000, 6000 } },
        { "bit", 1, "bit", { 8, 16, 24 } },
        { "channel", 0, "", { 1, 2 } },
    };

    for (const auto& group : groups)
    {
        SCOPED_TRACE (group.key);
        const auto& g = list[group.key];
        EXPECT_EQ (g["default"].GetInt(), group.defaultIndex);
        EXPECT_STREQ (g["suffix"].GetString(), group.suffix);
        // Must stop the test on a mismatch, as the loop uses one index for both lists.
        ASSERT_EQ (g["list"].Size(), group.values.size());

        for (rapidjson::SizeType i = 0; i < g["list"].Size(); ++i)
        {
            const auto& item = g["list"][i];
            EXPECT_EQ (item["value"].GetInt(), group.values[i]);

            // Channel counts are shown as words; in the other groups the text is the value's own
            // digits, such as "44100".
            if (std::string (group.key) == "channel")
                EXPECT_STREQ (item["text"].GetString(), i == 0 ? "mono" : "stereo");
            else
                EXPECT_EQ (std::to_string (item["value"].GetInt()), item["text"].GetString());
        }
    }

    // Ties positions to codes: entry 1 of "bit" is 16, entry 0 of "samplerate" is 192000.
    EXPECT_STREQ (list["bit"]["list"][1]["code"].GetString(), "-acodec pcm_s16le");
    EXPECT_STREQ (list["samplerate"]["list"][0]["code"].GetString(), "-ar 192000");
}

TEST (EmbeddedData, IconIsA256PixelImageWithAlpha)
{
    juce::PNGImageFormat png;
    // The false makes the stream read the embedded bytes in place instead of copying them.
    juce::MemoryInputStream stream (EmbeddedData::icon_png, (size_t) EmbeddedData::icon_pngSize, false);
    ASSERT_TRUE (png.canUnderstand (stream));
    // canUnderstand has read past the PNG signature, and decoding needs to start from it.
    stream.setPosition (0);

    const auto image = png.decodeImage (stream);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 256);
    EXPECT_EQ (image.getHeight(), 256);
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // transparent corner
    EXPECT_EQ (image.getPixelAt (128, 30).getAlpha(), 255); // opaque tile
}
