#include "ConversionOutcome.h"
#include "Localisation.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

// The three tables against the texts the program asks for, and against the
// rules of each language. The first 28 lines of each table are older than
// these rules and are kept as they are (tests/resources), so the rules are
// checked on the lines after them.

namespace
{
constexpr int keptLines = 28;

juce::String utf8 (const std::string& text)
{
    return juce::String (juce::CharPointer_UTF8 (text.c_str()));
}

std::string unescape (const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i] == 't' ? '\t'
                                                          : text[i];
        }
        else
            out += text[i];
    }
    return out;
}

/** The keys the sources ask to translate by their literal text, and the
    outcomes' reasons. */
std::set<std::string> keysInTheSources()
{
    const juce::File source (SONDREL_SOURCE_DIR);
    const std::regex call (R"re((?:\bNEEDS_TRANS|\bTRANS|\btranslateUtf8) \("((?:[^"\\]|\\.)*)"\s*\))re");
    std::set<std::string> keys;

    for (const auto* folder : { "app", "panel", "engine", "desktop", "cli" })
    {
        for (const auto& file : source.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            const auto text = bytes.toString().toStdString();

            for (std::sregex_iterator it (text.begin(), text.end(), call), end; it != end; ++it)
                keys.insert (unescape ((*it)[1].str()));
        }
    }

    for (auto outcome = (int) ConversionOutcome::alreadyInTargetForm; outcome <= (int) lastConversionOutcome; ++outcome)
        keys.insert (getOutcomeReasonKey ((ConversionOutcome) outcome).toStdString());

    return keys;
}

struct Entry
{
    int line;
    std::string key, text;
};

/** The entries after the kept lines, in order. */
std::vector<Entry> laterEntries (TranslationTable table)
{
    const std::regex entry (R"re(^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$)re");
    std::vector<Entry> entries;
    std::istringstream lines (getTranslationText (table));
    std::string line;

    for (int number = 1; std::getline (lines, line); ++number)
    {
        std::smatch match;
        if (number > keptLines && std::regex_match (line, match, entry))
            entries.push_back ({ number, unescape (match[1].str()), unescape (match[2].str()) });
        else if (number > keptLines)
            EXPECT_TRUE (line.empty()) << "line " << number << ": " << line;
    }

    return entries;
}

const std::pair<TranslationTable, const char*> tables[] = {
    { TranslationTable::english, "EN" },
    { TranslationTable::simplifiedChinese, "CN" },
    { TranslationTable::traditionalChinese, "TW" },
};

bool isWide (juce::juce_wchar c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xff00 && c <= 0xffef);
}
} // namespace

TEST (TranslationTables, EveryKeyAskedForIsInEveryTable)
{
    const auto keys = keysInTheSources();
    ASSERT_GT (keys.size(), 60u); // the scan found the sources

    for (const auto& [table, name] : tables)
    {
        SCOPED_TRACE (name);
        const juce::LocalisedStrings strings (utf8 (getTranslationText (table)), false);

        for (const auto& key : keys)
        {
            EXPECT_TRUE (strings.getMappings().containsKey (utf8 (key))) << key;

            if (table != TranslationTable::english && key != "Hz")
                EXPECT_NE (strings.translate (utf8 (key)), utf8 (key)) << key;
        }
    }
}

TEST (TranslationTables, LaterLinesHoldTheSameKeysAllInUse)
{
    const auto used = keysInTheSources();
    const auto english = laterEntries (TranslationTable::english);
    ASSERT_FALSE (english.empty());

    for (const auto& [table, name] : tables)
    {
        SCOPED_TRACE (name);
        const auto entries = laterEntries (table);
        ASSERT_EQ (entries.size(), english.size());

        // A key given twice would hide a kept line's text, or another's.
        const auto text = utf8 (getTranslationText (table));
        const juce::LocalisedStrings whole (text, false);
        const juce::LocalisedStrings kept (juce::StringArray::fromLines (text).joinIntoString ("\n", 0, keptLines), false);
        EXPECT_EQ (whole.getMappings().size(), kept.getMappings().size() + (int) entries.size());

        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ (entries[i].key, english[i].key) << "line " << entries[i].line;
            EXPECT_EQ (entries[i].line, english[i].line) << entries[i].key;
            EXPECT_TRUE (used.count (entries[i].key) > 0) << "not asked for: " << entries[i].key;
        }
    }

    for (const auto& entry : english)
        EXPECT_EQ (entry.text, entry.key) << "line " << entry.line;
}

TEST (TranslationTables, EnglishIsInSentenceCaseWithOneEllipsis)
{
    // Capitals begin a text or a sentence; past that only a name or an
    // abbreviation has one.
    const std::set<std::string> names = { "NUL", "FAT32", "GiB", "MiB", "Hz" };

    for (const auto& entry : laterEntries (TranslationTable::english))
    {
        EXPECT_EQ (entry.key.find ("..."), std::string::npos) << entry.key;

        std::istringstream words (entry.key);
        std::string word, previous;
        bool first = true;

        while (words >> word)
        {
            const auto bare = word.substr (word.find_first_not_of ("(\"'"));
            const auto sentenceEnd = ! previous.empty() && std::string (".?!").find (previous.back()) != std::string::npos;
            const auto trimmed = bare.substr (0, bare.find_last_not_of (".,:;?!)") + 1);

            if (! first && ! sentenceEnd && std::isupper ((unsigned char) bare[0]))
                EXPECT_TRUE (names.count (trimmed) > 0) << "\"" << word << "\" in: " << entry.key;

            previous = word;
            first = false;
        }
    }
}

TEST (TranslationTables, ChineseJoinsWithFullWidthMarks)
{
    for (const auto table : { TranslationTable::simplifiedChinese, TranslationTable::traditionalChinese })
    {
        for (const auto& entry : laterEntries (table))
        {
            const auto text = utf8 (entry.text);
            EXPECT_FALSE (text.contains ("...")) << entry.text;

            // An ASCII mark that touches a Chinese character is a half-width
            // one where a full-width one belongs ("输出文件夹:").
            for (int i = 0; i < text.length(); ++i)
            {
                if (! juce::String (",:;!?()").containsChar (text[i]))
                    continue;

                const auto touches = (i > 0 && isWide (text[i - 1])) || (i + 1 < text.length() && isWide (text[i + 1]));
                EXPECT_FALSE (touches) << "line " << entry.line << ": " << entry.text;
            }
        }
    }
}

TEST (TranslationTables, TraditionalChineseUsesTaiwansWords)
{
    // Mainland words, in either script, with Taiwan's in the comment.
    const char* mainlandWords[] = {
        "文件", // 檔案, 資料夾 (文件夾)
        "创建",
        "創建", // 建立
        "打开",
        "打開", // 開啟
        "本程序", // 本程式
        "音频",
        "音頻",
        "视频",
        "視頻", // 音訊, 視訊
        "软件",
        "軟件", // 軟體
        "采样",
        "採樣", // 取樣
        "扩展名",
        "擴展名", // 副檔名
        "粘贴",
        "粘貼",
        "剪切",
        "撤销",
        "撤銷", // 貼上, 剪下, 復原
        "添加", // 新增, 加入
        "查找", // 尋找
        "字节",
        "字節", // 位元組
        "对话框",
        "對話框", // 對話方塊
        "窗口", // 視窗
        "默认",
        "默認", // 預設
    };

    // Simplified forms that the simplified table uses and the traditional
    // script writes otherwise.
    const juce::String simplifiedOnly (juce::CharPointer_UTF8 ("单声体录这个转换输写视频创开关没样处择进对选删销贴扩实与为时长称误动复读径损败无标应围夹话请们继续并弃会节条项该储图发"));

    for (const auto& entry : laterEntries (TranslationTable::traditionalChinese))
    {
        const auto text = utf8 (entry.text);

        for (const auto* word : mainlandWords)
            EXPECT_FALSE (text.contains (juce::CharPointer_UTF8 (word))) << "line " << entry.line << ": " << entry.text;

        EXPECT_FALSE (text.containsAnyOf (simplifiedOnly)) << "line " << entry.line << ": " << entry.text;
    }
}
