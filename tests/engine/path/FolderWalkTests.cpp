/*
 * Runs FolderWalk::findFiles over real folders built on disk and compares the files it returns
 * with an expected list. The first test covers symbolic links, where one file can be reached by
 * several paths or a folder can lead back to itself. The second covers names of arbitrary bytes
 * and a path too long to hand to the system in one piece.
 */
#include "ByteTree.h"
#include "FolderWalk.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <fcntl.h>

namespace
{
/** What the walk found, as paths under the tree, sorted. */
std::vector<std::string> walk (const ByteTree& tree, const std::string& under = {})
{
    std::vector<std::string> found;

    // The tree's path and one slash are cut off even when a subfolder is walked, so walking "in"
    // still gives "in/o/o.flac".
    for (const auto& path : FolderWalk::findFiles (FilePath::fromBytes (under.empty() ? tree.path() : tree / under)))
        found.push_back (path.getBytes().substr (tree.path().size() + 1));

    std::sort (found.begin(), found.end());
    return found;
}
} // namespace

TEST (FolderWalk, LinksAreFollowedButEachFileIsFoundOnceAndNoLoopIsWalked)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> folders, files;
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::vector<std::string> expected;
        std::string walked = {}; // the folder walked; the top when empty
    };

    // Of several paths to one file the shorter is expected: "a/s.flac" over "a/long-name.flac". A
    // link to a folder beside the walked one is followed, but one to a folder above it is not, so
    // walking "d\xf0/e" does not report "d\xf0/x.flac".
    const Case cases[] = {
        { "a link back up its own tree", { "d\xf0" }, { "d\xf0/x.flac" }, { { "d\xf0/up", ".." } }, { "d\xf0/x.flac" } },
        { "a link up past the folder walked", { "d\xf0", "d\xf0/e" }, { "d\xf0/x.flac", "d\xf0/e/y.flac" }, { { "d\xf0/e/up", "../.." } }, { "d\xf0/e/y.flac" }, "d\xf0/e" },
        { "a link to the folder itself", { "d" }, { "d/x.flac" }, { { "d/self", "." } }, { "d/x.flac" } },
        { "two folders linked to each other", { "a", "b" }, { "a/1.flac", "b/2.flac" }, { { "a/to-b", "../b" }, { "b/to-a", "../a" } }, { "a/1.flac", "b/2.flac" } },
        { "a link to a sibling file", { "a" }, { "a/long-name.flac" }, { { "a/s.flac", "long-name.flac" } }, { "a/s.flac" } },
        { "a link to a folder outside", { "in", "out" }, { "out/o.flac" }, { { "in/o", "../out" } }, { "in/o/o.flac" }, "in" },
        { "the same, from the top: the shorter path", { "in", "out" }, { "out/o.flac" }, { { "in/o", "../out" } }, { "out/o.flac" } },
        { "a dangling link", { "a" }, { "a/x.flac" }, { { "a/gone.flac", "nothing" } }, { "a/x.flac" } },
    };

    for (const auto& c : cases)
    {
        ByteTree tree;

        for (const auto& folder : c.folders)
            ASSERT_TRUE (tree.makeFolder (folder)) << c.what;

        for (const auto& file : c.files)
            ASSERT_TRUE (tree.write (file, "x")) << c.what;

        // Targets are stored as written and resolve from the link's own folder, and they need not
        // exist, which the dangling case relies on. The folders must be there first.
        for (const auto& [name, target] : c.links)
            ASSERT_EQ (::symlink (target.c_str(), (tree / name).c_str()), 0) << c.what;

        EXPECT_EQ (walk (tree, c.walked), c.expected) << c.what;
    }
}

TEST (FolderWalk, FindsNamesOfAnyBytesAndPathsLongerThanTheSystemTakesWhole)
{
    ByteTree tree;
    std::vector<std::string> expected;

    for (int byte = 1; byte < 256; ++byte)
    {
        // A slash cannot be part of a name, and a lone dot means the folder itself.
        if (byte == '/' || byte == '.')
            continue;

        const std::string name (1, (char) byte);
        ASSERT_TRUE (tree.write (name, "x")) << byte;
        expected.push_back (name);
    }

    // Deeper than PATH_MAX, made a folder at a time relative to the last.
    std::string deep;
    auto handle = ::open (tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    const std::string component (200, 'd');

    // Each call passes a single 200-byte name relative to the open parent, so the path limit does
    // not apply. Thirty levels of 201 bytes make 6030, beyond the 4096 of Linux.
    for (int level = 0; level < 30 && handle >= 0; ++level)
    {
        ASSERT_EQ (::mkdirat (handle, component.c_str(), 0755), 0);
        const auto next = ::openat (handle, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close (handle);
        handle = next;
        deep += component + "/";
    }

    ASSERT_GE (handle, 0);
    const auto file = ::openat (handle, "deep.flac", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE (file, 0);
    ::close (file);
    ::close (handle);
    expected.push_back (deep + "deep.flac");
    ASSERT_GT (expected.back().size(), (size_t) PATH_MAX);

    // Strings compare bytes as unsigned, here and in walk(), so both lists have the same order.
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (walk (tree), expected);

    // The tree's own removal walks by bytes too, but not that deep.
    handle = ::open (tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 30; ++level)
    {
        const auto next = ::openat (handle, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close (handle);
        handle = next;
    }
    ::unlinkat (handle, "deep.flac", 0);
    // Climbs back up, since a folder must be empty to be removed. The parent is opened through
    // ".." before the child's handle is closed, then the child is removed by name from there.
    for (int level = 30; --level >= 0;)
    {
        const auto up = ::openat (handle, "..", O_RDONLY | O_DIRECTORY);
        ::close (handle);
        handle = up;
        ::unlinkat (handle, component.c_str(), AT_REMOVEDIR);
    }
    ::close (handle);
}
#endif
