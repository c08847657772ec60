// A WAV's metadata chunks are claims of a size: those FFmpeg would read
// whole are hidden from it when large, their tags read here with caps, and
// the file still converts with its tags.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "InputTags.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"
#include "WavMetadataChunks.h"

#include <gtest/gtest.h>

namespace
{
constexpr int dataFrames = 4410;

struct Chunk
{
    std::string id, payload;
};

std::string le32 (juce::uint32 value)
{
    std::string bytes (4, '\0');

    for (int i = 0; i < 4; ++i)
        bytes[(size_t) i] = (char) (value >> (8 * i));

    return bytes;
}

std::string chunk (const std::string& id, const std::string& payload)
{
    return id + le32 ((juce::uint32) payload.size()) + payload + ((payload.size() & 1) != 0 ? std::string (1, '\0') : std::string());
}

/** A LIST/INFO chunk's payload from its items. */
std::string info (const std::vector<Chunk>& items)
{
    std::string payload = "INFO";

    for (const auto& item : items)
        payload += chunk (item.id, item.payload + std::string (1, '\0'));

    return payload;
}

/** A 16-bit mono 44.1 kHz WAV of a quiet ramp, with `before` ahead of its
    data chunk and `after` behind it. */
std::string makeWav (const std::vector<Chunk>& before, const std::vector<Chunk>& after = {})
{
    std::string body = "WAVE";
    body += chunk ("fmt ", le32 (0x00010001) + le32 (44100) + le32 (88200) + le32 (0x00100002));

    for (const auto& c : before)
        body += chunk (c.id, c.payload);

    std::string samples;

    for (int i = 0; i < dataFrames; ++i)
        samples += std::string { (char) (i & 0xff), (char) ((i >> 8) & 0x0f) };

    body += chunk ("data", samples);

    for (const auto& c : after)
        body += chunk (c.id, c.payload);

    return "RIFF" + le32 ((juce::uint32) body.size()) + body;
}

WavMetadataChunks::Found scan (const std::string& bytes)
{
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    return WavMetadataChunks::scan (stream, InputTags::maxValueBytes);
}

juce::int64 offsetOf (const std::string& bytes, const std::string& what, size_t from = 0)
{
    return (juce::int64) bytes.find (what, from);
}
} // namespace

TEST (WavMetadataChunks, HidesWhatFfmpegWouldReadWholeOnlyWhereItIsLarge)
{
    const auto large = (size_t) WavMetadataChunks::maxChunkBytes + 1;
    const std::string longComment (large, 'c');
    const std::string smallList = info ({ { "INAM", "Small" } });

    struct Case
    {
        const char* what;
        std::string file;
        std::vector<std::string> hidden; // the ids hidden, in file order, found from the start
        std::vector<std::pair<std::string, std::string>> tags;
    };

    const Case cases[] = {
        { "small tags", makeWav ({ { "LIST", info ({ { "INAM", "Title" }, { "ICMT", "A comment" } }) } }), {}, {} },
        { "a large comment before the data",
          makeWav ({ { "LIST", info ({ { "INAM", "Title" }, { "ICMT", longComment }, { "IART", "Artist" } }) } }),
          { "LIST" },
          { { "title", "Title" }, { "comment", std::string (InputTags::maxValueBytes, 'c') }, { "artist", "Artist" } } },
        { "a large comment after the data", makeWav ({}, { { "LIST", info ({ { "ICMT", longComment } }) } }), { "LIST" }, { { "comment", std::string (InputTags::maxValueBytes, 'c') } } },
        // Many lists, each small, add up: the ones beyond the cap are hidden.
        { "small lists that add up", makeWav ({ { "LIST", smallList }, { "LIST", std::string (large / 2, 'x') }, { "LIST", std::string (large / 2, 'y') }, { "LIST", smallList } }), { "LIST", "LIST" }, { { "title", "Small" } } },
        { "a large extension chunk", makeWav ({ { "bext", std::string (large, 'b') } }), { "bext" }, {} },
        { "a large chunk FFmpeg skips anyway", makeWav ({ { "JUNK", std::string (large, 'j') } }), {}, {} },
        // An item that claims more than its list holds is read no further.
        { "an item longer than its list",
          makeWav ({ { "LIST", "INFO" + std::string ("ICMT") + le32 (0x7fffffff) + std::string (large, 'z') } }),
          { "LIST" },
          { { "comment", std::string (InputTags::maxValueBytes, 'z') } } },
        { "not a WAV", "FORM" + le32 (4) + "AIFF", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = scan (c.file);
        ASSERT_EQ (found.hidden.size(), c.hidden.size());

        for (size_t i = 0; i < found.hidden.size(); ++i)
            EXPECT_EQ (c.file.substr ((size_t) found.hidden[i], 4), c.hidden[i]);

        EXPECT_TRUE (found.tags == c.tags) << found.tags.size() << " tags";
    }

    // The hidden chunks are those past the cap, not the first small one.
    const auto& addingUp = cases[3].file;
    const auto found = scan (addingUp);
    ASSERT_EQ (found.hidden.size(), 2u);
    EXPECT_GT (found.hidden[0], offsetOf (addingUp, "xxxx"));
}

TEST (InputTags, AValueIsCutAtACharacterWithinItsCap)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string unit; // what the text repeats
    };

    // One, two, three and four bytes a character, and a byte that is none.
    const Case cases[] = {
        { "ASCII", std::string (200000, 'a'), "a" },
        { "two bytes", "", "\xc3\xa9" },
        { "three bytes", "", "\xe2\x82\xac" },
        { "four bytes", "", "\xf0\x9f\x8e\xb5" },
        { "not UTF-8", "", "\xff" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto text = c.text;

        while (text.size() < 200000)
            text += c.unit;

        const auto valid = InputTags::makeValidUtf8 (text.c_str());
        const auto bytes = valid.getNumBytesAsUTF8();
        const auto unitBytes = c.unit == "\xff" ? (size_t) 3 : c.unit.size();

        EXPECT_LE (bytes, InputTags::maxValueBytes);
        EXPECT_GT (bytes + 4, InputTags::maxValueBytes);
        EXPECT_EQ (bytes % unitBytes, 0u);
    }

    EXPECT_EQ (InputTags::makeValidUtf8 ("short"), "short");
}

TEST (WavMetadataChunks, AFileWithAHugeCommentConvertsWithItsTags)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    const std::string comment (3 << 20, 'c');
    const auto input = folder.getChildFile ("long comment.wav");
    const auto bytes = makeWav ({ { "LIST", info ({ { "INAM", "Harbour" }, { "ICMT", comment } }) } });
    ASSERT_TRUE (TestSignals::saveBytes (input, bytes.data(), bytes.size()));

    const auto output = folder.getChildFile ("out.wav");
    const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 22050.0f, 16, 1);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (result.frames, dataFrames / 2);

    const auto written = TestSignals::loadBytes (output);
    const std::string text (static_cast<const char*> (written.getData()), written.getSize());
    ASSERT_NE (text.find ("INAM"), std::string::npos);
    EXPECT_EQ (juce::String (text.c_str() + text.find ("INAM") + 8), "Harbour");
    ASSERT_NE (text.find ("ICMT"), std::string::npos);
    EXPECT_TRUE (juce::String (text.c_str() + text.find ("ICMT") + 8).containsOnly ("c"));
    EXPECT_LT (written.getSize(), (size_t) 128 * 1024);
}
