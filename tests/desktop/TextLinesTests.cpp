/*
 * Feeds byte strings to TextLines, cut into pieces of several sizes, and checks that the lines,
 * the verdict and the byte count depend on the bytes and not on where the cuts fall. Most texts go
 * through fromPieces, which appends every piece and then calls finish; utf8Lines turns the result
 * back into plain bytes for comparison. Refusal is all or nothing: after one bad byte or one
 * overlong line, no line may remain readable.
 */
#include "TextLines.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> utf8Lines (const TextLines& text)
{
    std::vector<std::string> lines;
    for (const auto& line : text.getLines())
        lines.push_back (line.toStdString());
    return lines;
}

/** The bytes given in pieces of `pieceSize`, as a transfer brings them. */
TextLines fromPieces (const std::string& bytes, size_t pieceSize, bool latin1 = false)
{
    TextLines text;
    // The last piece may be shorter: 5 bytes in pieces of 2 go in as 2, 2 and 1. Empty input
    // appends nothing and goes straight to finish. A pieceSize of 0 would never advance.
    for (size_t at = 0; at < bytes.size(); at += pieceSize)
    {
        const auto length = std::min (pieceSize, bytes.size() - at);
        if (latin1)
            text.appendLatin1 (bytes.data() + at, length);
        else
            text.appendUtf8 (bytes.data() + at, length);
    }
    // Only here is it known that no more bytes follow, so a character cut at the very end can be
    // told from one still on its way.
    text.finish();
    return text;
}
} // namespace

TEST (TextLines, EveryLineBreakEndsALineWhereverThePiecesEnd)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };

    const Case cases[] = {
        { "nothing", "", { "" } },
        { "one line", "/a.wav", { "/a.wav" } },
        { "a final break gives a final empty line", "/a.wav\n", { "/a.wav", "" } },
        { "\\r\\n is one break", "/a\r\n/b\r\n", { "/a", "/b", "" } },
        { "\\r alone is a break", "/a\r/b", { "/a", "/b" } },
        { "\\r\\r\\n is two", "/a\r\r\n/b", { "/a", "", "/b" } },
        { "NUL is a break", std::string ("/a\0/b", 5), { "/a", "/b" } },
        { "empty lines are kept", "\n\n/a", { "", "", "/a" } },
        { "characters of several bytes", "/\xe4\xb8\xad\xe6\x96\x87\n/\xf0\x9f\x8e\xb5", { "/\xe4\xb8\xad\xe6\x96\x87", "/\xf0\x9f\x8e\xb5" } },
    };

    for (const auto& c : cases)
        for (const size_t pieceSize : { (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 4096 })
        {
            SCOPED_TRACE (std::string (c.name) + ", pieces of " + std::to_string (pieceSize));
            const auto text = fromPieces (c.bytes, pieceSize);
            ASSERT_TRUE (text.isValid());
            EXPECT_EQ (utf8Lines (text), c.lines);
            // Counts the bytes taken in, breaks included: "/a\r\n/b\r\n" gives 8, though its lines
            // hold only 4.
            EXPECT_EQ (text.getNumBytes(), c.bytes.size());
            // No bytes still give one empty line, so isEmpty has to follow the bytes and not the
            // number of lines.
            EXPECT_EQ (text.isEmpty(), c.bytes.empty());
        }
}

TEST (TextLines, AnythingButWellFormedUtf8IsRefusedWhole)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };

    const Case cases[] = {
        { "a stray continuation byte", "/a\n/\x80.wav" },
        { "an overlong '/'", "/a\n\xc0\xaf" },
        { "an overlong three-byte form", "\xe0\x80\xaf" },
        { "a surrogate", "/\xed\xa0\x80.wav" },
        { "beyond U+10FFFF", "/\xf4\x90\x80\x80" },
        { "a lead byte that never leads", "/\xff\xfe" },
        { "cut at the end of the text", "/a.wav\n/\xe4\xb8" },
        { "cut by a line break", "/\xe4\xb8\n\xad" },
    };

    for (const auto& c : cases)
        for (const size_t pieceSize : { (size_t) 1, (size_t) 4096 })
        {
            SCOPED_TRACE (std::string (c.name) + ", pieces of " + std::to_string (pieceSize));
            auto text = fromPieces (c.bytes, pieceSize);
            EXPECT_FALSE (text.isValid());
            // fromPieces has already finished the text; asking again must not turn a refusal into
            // a success.
            EXPECT_FALSE (text.finish());
            // The good "/a" ahead of a bad second line has to go too, or a caller could act on
            // part of a list.
            EXPECT_TRUE (text.getLines().empty());
            EXPECT_FALSE (TextLines::isValidUtf8 (c.bytes.data(), c.bytes.size()));
        }
}

TEST (TextLines, Latin1BytesAreEachOneCharacter)
{
    // 0xff can't occur in UTF-8 at all, so a valid result shows that these bytes skip that check
    // and are converted: 0xe9 becomes c3 a9, and 0xff becomes c3 bf.
    const auto text = fromPieces ("/caf\xe9\n\xff", 1, true);
    ASSERT_TRUE (text.isValid());
    EXPECT_EQ (utf8Lines (text), (std::vector<std::string> { "/caf\xc3\xa9", "\xc3\xbf" }));
}

TEST (TextLines, TakingTheLinesLeavesAnEmptyText)
{
    TextLines text ("/a\n/b");
    // Joined before the lines are taken, since takeLines leaves nothing to join.
    EXPECT_EQ (text.joined(), "/a\n/b");

    const auto lines = text.takeLines();
    EXPECT_EQ (lines.size(), 2u);
    EXPECT_TRUE (text.isEmpty());
}

TEST (TextLines, ALineBeyondItsLimitRefusesTheText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool latin1;
        bool taken;
    };

    // The limit below is 8 bytes and inclusive. In pieces of one byte, the \r after "12345678"
    // arrives when the line is already full and must not count as a ninth. The five Latin-1 bytes
    // would fit as they come, but make ten as UTF-8.
    const Case cases[] = {
        { "every line at the limit", "12345678\n12345678", false, true },
        { "the last line one byte over", "12345678\n123456789", false, false },
        { "a line one byte over, then short ones", "123456789\n1\n2", false, false },
        { "a break in \\r\\n is not counted", "12345678\r\n12345678", false, true },
        // Counted as UTF-8: each of these bytes becomes two.
        { "Latin-1 over once made UTF-8", "\xe9\xe9\xe9\xe9\xe9", true, false },
    };

    for (const auto& c : cases)
        for (const size_t pieceSize : { (size_t) 1, (size_t) 4096 })
        {
            SCOPED_TRACE (std::string (c.name) + ", pieces of " + std::to_string (pieceSize));
            // Built here and not by fromPieces, which sets no limit and keeps the return value of
            // finish to itself.
            TextLines text (8);
            for (size_t at = 0; at < c.bytes.size(); at += pieceSize)
            {
                const auto length = std::min (pieceSize, c.bytes.size() - at);
                if (c.latin1)
                    text.appendLatin1 (c.bytes.data() + at, length);
                else
                    text.appendUtf8 (c.bytes.data() + at, length);
            }

            EXPECT_EQ (text.finish(), c.taken);
            // Every text here is well formed in its encoding, so a refusal can only come from the
            // length, and the flag has to say so.
            EXPECT_EQ (text.hadLineTooLong(), ! c.taken);
            EXPECT_EQ (text.getLines().empty(), ! c.taken);
        }
}
