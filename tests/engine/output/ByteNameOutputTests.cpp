/*
 * Checks that file names which are not valid UTF-8 survive the whole life of an output, byte for
 * byte. An output goes through create, write, finish and commit in a folder whose own name is not
 * UTF-8, once without and once with a visible temporary name. The second test ages a leftover
 * temporary file and has it removed. All of it is built only where names are plain bytes, not on
 * Windows.
 */
#include "ByteTree.h"
#include "FilePath.h"
#include "OutputFolders.h"
#include "TemporaryOutput.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <fcntl.h>

TEST (TemporaryOutput, AnOutputOfAnyBytesIsWrittenAndNamedByThem)
{
    struct Case
    {
        const char* what;
        std::string name;
    };

    std::string utf8Long;
    while (utf8Long.size() < 240)
        utf8Long += "\xc3\xa9"; // é: cut at a whole character, never inside one

    // The long names leave no room for what a temporary name adds. In the form of the leftovers in
    // the next test, a dot in front and 22 bytes behind, the UTF-8 one would take 245 + 23 = 268
    // bytes, over the 255 allowed, so it must be shortened. The "x" puts each two-byte character
    // at an odd offset, so a cut after an even number of bytes would split one.
    const Case cases[] = {
        { "Latin-1", "Voil\xe0_44100_16_1.wav" },
        { "a long name in UTF-8", "x" + utf8Long + ".wav" },
        { "a long name in Latin-1", std::string (242, '\xe9') + ".wav" },
        { "a line break", "a\nb.wav" },
    };

    for (const auto named : { false, true })
    {
        // Unnamed files come first: the folder must then look empty until commit, whereas a named
        // one shows exactly one entry.
        TemporaryOutput::setUnnamedFilesAllowed (! named);

        for (const auto& c : cases)
        {
            ByteTree tree;
            ASSERT_TRUE (tree.makeFolder ("d\xf0"));
            const auto target = FilePath::fromBytes (tree / ("d\xf0/" + c.name));

            TemporaryOutput output (target);
            ASSERT_EQ (output.create(), TemporaryOutput::CreateResult::created) << c.what;
            ASSERT_TRUE (output.getStream().write ("abc", 3));

            // The hidden name keeps the target's bytes as far as they fit,
            // and is text where the target's name is.
            const auto during = tree.names ("d\xf0");
            ASSERT_EQ (during.size(), named ? 1u : 0u) << c.what;

            if (named)
            {
                EXPECT_TRUE (TemporaryOutput::isTemporaryName (during[0])) << c.what;
                EXPECT_LE (during[0].size(), 255u) << c.what;
                EXPECT_EQ (FilePath::isUtf8 (during[0]), FilePath::isUtf8 (c.name)) << c.what;
                const auto start = std::min<size_t> (20, c.name.size());
                // Comparing from 1 skips the leading dot. A short name is compared whole:
                // "a\nb.wav" has 7 bytes, fewer than 20.
                EXPECT_EQ (during[0].compare (1, start, c.name, 0, start), 0) << c.what;
            }

            ASSERT_TRUE (output.finish (3)) << c.what;
            ASSERT_EQ (output.commit(), TemporaryOutput::CommitResult::committed) << c.what;
            EXPECT_EQ (tree.names ("d\xf0"), std::vector<std::string> { c.name }) << c.what;
            EXPECT_EQ (ByteTree::read (target.getBytes()), "abc") << c.what;
        }
    }

    // The switch is static and would otherwise carry over into later tests.
    TemporaryOutput::setUnnamedFilesAllowed (true);
}

TEST (OutputFolders, DayOldLeftoversGoFromAFolderWhateverTheNames)
{
    ByteTree tree;
    ASSERT_TRUE (tree.makeFolder ("d\xf0"));
    const std::string stale = ".\xe9.wav.0123456789abcdef.part", fresh = ".\xe9.wav.fedcba9876543210.part";
    ASSERT_TRUE (tree.write ("d\xf0/" + stale, "old"));
    ASSERT_TRUE (tree.write ("d\xf0/" + fresh, "new"));
    ASSERT_TRUE (tree.write ("d\xf0/\xe9.wav", "input"));

    // Access time stays as it is; modification time goes back two days, past the 24-hour limit
    // used below. The other two files keep the time they were just written.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { juce::Time::currentTimeMillis() / 1000 - 2 * 24 * 3600, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, (tree / ("d\xf0/" + stale)).c_str(), times, 0), 0);

    EXPECT_EQ (TemporaryOutput::removeStaleFiles (FilePath::fromBytes (tree / "d\xf0"), juce::RelativeTime::hours (24)), 1);
    EXPECT_EQ (tree.names ("d\xf0"), (std::vector<std::string> { fresh, "\xe9.wav" }));
}
#endif
