/*
 * Checks how a dropped list of files becomes URIs: first urisOf alone on raw bytes, then whole
 * drags over a real X display. In a drag, FakeDragSource plays the program dragged from and
 * exchanges the messages, while FakeSelectionOwner holds the list's bytes under XdndSelection.
 * X11DropTarget stands between them and reports to Seen through callbacks on its own thread, so a
 * test waits with waitForEnd before it reads the counts of a drag that was accepted.
 */
#include "FakeDragSource.h"
#include "FakeSelectionOwner.h"
#include "FileUri.h"
#include "X11DropTarget.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

TEST (X11DropTargetUris, EachLineKeepsItsBytesAsAsciiText)
{
    struct Case
    {
        const char* name;
        // A std::string with its length given can hold the NUL of the last case: 11 bytes up to
        // "a", then NUL, "b", tab, "c.flac" and \r\n make 22.
        std::string list;
        juce::StringArray uris;
    };

    const Case cases[] = {
        { "CRLF lines, as the list's type has them", "file:///a/one.flac\r\nfile:///b/two.wav\r\n", { "file:///a/one.flac", "file:///b/two.wav" } },
        { "LF lines and no final newline", "file:///a/one.flac\nfile:///b/two.wav", { "file:///a/one.flac", "file:///b/two.wav" } },
        { "comments, blank lines and other schemes left out", "# dragged\r\n\r\nhttp://host/x.mp3\r\nFILE:///c.ogg\r\n", { "FILE:///c.ogg" } },
        // A source that sends a name's bytes unencoded: the text still holds them.
        { "raw Latin-1 byte", "file:///m/caf\xe9.flac\r\n", { "file:///m/caf%E9.flac" } },
        { "raw UTF-8 and a space", "file:///m/\xe4\xb8\x93 x.flac\r\n", { "file:///m/%E4%B8%93%20x.flac" } },
        { "a NUL and a tab", std::string ("file:///m/a\0b\tc.flac\r\n", 22), { "file:///m/a%00b%09c.flac" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (X11DropTarget::urisOf (c.list), c.uris) << c.name;
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
using Behaviour = FakeSelectionOwner::Behaviour;

/** What reached the callbacks, on the target's thread. */
struct Seen
{
    // Guards the counts and the URIs, which the target's thread changes while the test's thread
    // waits for them.
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0, ended = 0, drops = 0;
    juce::StringArray uris;

    // The lambdas hold a pointer to this object, so it has to outlive the target that calls them.
    // The tests declare Seen before X11DropTarget for that reason: locals are destroyed in reverse
    // order.
    X11DropTarget::Callbacks callbacks()
    {
        return { [this]
                 { note ([this]
                         { ++entered; }); },
                 [this]
                 { note ([this]
                         { ++ended; }); },
                 [this] (const juce::StringArray& dropped)
                 { note ([this, dropped]
                         { ++drops;
                           uris = dropped; }); } };
    }

    template <typename Change>
    void note (Change change)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        change();
        changed.notify_all();
    }

    /** The drag's end (a drop or an end) is reported before the source
        hears XdndFinished, or right after a leave. */
    bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The condition is checked before waiting, so an end that was already reported returns at
        // once. False means that ten seconds passed without one.
        return changed.wait_for (lock, std::chrono::seconds (10), [this]
                                 { return drops + ended > 0; });
    }
};

class X11DropTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test.sh provides one)";
    }
};

std::string bytesOf (const juce::String& uri)
{
    const auto path = FileUri::decode (uri);
    // A URI that gives no path becomes a text no expected name equals, so it shows up as a
    // mismatch in the comparison.
    return path ? path->getBytes() : std::string ("(no path)");
}

const char* const uriList = "text/uri-list";
} // namespace

TEST_F (X11DropTargetTest, DroppedNamesArriveAsTheirBytesHoweverTheListIsSent)
{
    // %E9 alone is not valid UTF-8 and %0A is a line break inside a name. Both would be damaged by
    // treating names as text or by splitting the list after decoding, so names are compared as
    // bytes.
    const std::string list = "file:///music/caf%E9.flac\r\n"
                             "file:///music/two%0Alines.wav\r\n"
                             "file:///music/%E4%B8%93%E8%BE%91/track.flac\r\n"
                             "file:///music/a%20folder\r\n";
    const std::vector<std::string> expected = { "/music/caf\xe9.flac", "/music/two\nlines.wav", "/music/\xe4\xb8\x93\xe8\xbe\x91/track.flac", "/music/a folder" };

    struct Case
    {
        const char* name;
        Behaviour behaviour;
        size_t pieceSize;
        std::vector<std::string> types;
    };

    // Cut every 7 bytes, the third URI falls into "c/%E4%B" and "8%93%E8", so %B8 is whole only
    // after joining. An XDND enter message has room for three types; the list comes fourth, so the
    // target has to look beyond the message to find it.
    const Case cases[] = {
        { "in one property, the list the only type", Behaviour::whole, 0, { uriList } },
        // Pieces that split the %XX escapes; more types than fit in the enter message.
        { "in 7-byte pieces, among four types", Behaviour::pieces, 7, { "text/plain", "UTF8_STRING", "STRING", uriList } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeSelectionOwner owner ("XdndSelection", { c.behaviour, list, c.pieceSize, 0, 0, uriList });
        ASSERT_TRUE (owner.isOwning());

        Seen seen;
        X11DropTarget target ({}, seen.callbacks());
        FakeDragSource source;
        const auto topLevel = source.makeTopLevel();
        ASSERT_TRUE (target.attach (topLevel));

        // JUCE's own mark is gone: no source talks to its drop code.
        EXPECT_FALSE (source.hasProperty (topLevel, "XdndAware"));

        const auto answers = source.drag (topLevel, c.types);
        // The source aims at topLevel, but its messages have to end up at the target's own window.
        EXPECT_EQ (answers.messagedWindow, target.getWindow());
        EXPECT_TRUE (answers.statusAccepted);
        EXPECT_TRUE (answers.finished);
        EXPECT_TRUE (answers.finishedAccepted);

        ASSERT_TRUE (seen.waitForEnd());
        EXPECT_EQ (seen.entered, 1);
        EXPECT_EQ (seen.drops, 1);
        EXPECT_EQ (seen.ended, 0);

        std::vector<std::string> arrived;
        for (const auto& uri : seen.uris)
            arrived.push_back (bytesOf (uri));
        EXPECT_EQ (arrived, expected);
    }
}

TEST_F (X11DropTargetTest, ADragWithoutFilesIsRefusedAndALeftDragEnds)
{
    // The list can be had from the selection in both parts, so the refusal below rests only on the
    // types the drag offers.
    FakeSelectionOwner owner ("XdndSelection", { Behaviour::whole, "file:///music/a.flac\r\n", 0, 0, 0, uriList });

    {
        Seen seen;
        X11DropTarget target ({}, seen.callbacks());
        FakeDragSource source;
        const auto topLevel = source.makeTopLevel();
        ASSERT_TRUE (target.attach (topLevel));

        // Text alone is no file: refused, and the drop taken for nothing.
        const auto answers = source.drag (topLevel, { "text/plain", "UTF8_STRING" });
        EXPECT_FALSE (answers.statusAccepted);
        // A refused drop is still answered, so that the source isn't left waiting, but is marked
        // as not accepted.
        EXPECT_TRUE (answers.finished);
        EXPECT_FALSE (answers.finishedAccepted);
        // No waitForEnd in this part: no callback is expected, and the wait would run its full ten
        // seconds.
        EXPECT_EQ (seen.entered, 0);
        EXPECT_EQ (seen.drops, 0);
    }

    {
        Seen seen;
        X11DropTarget target ({}, seen.callbacks());
        FakeDragSource source;
        const auto topLevel = source.makeTopLevel();
        ASSERT_TRUE (target.attach (topLevel));

        // The window lit up on entering must go dark when the drag leaves.
        const auto answers = source.drag (topLevel, { uriList }, false);
        // The false passed to drag makes the source leave without dropping.
        EXPECT_TRUE (answers.statusAccepted);
        ASSERT_TRUE (seen.waitForEnd());
        // An entered drag is closed by exactly one report, here an end and in the test above a
        // drop.
        EXPECT_EQ (seen.entered, 1);
        EXPECT_EQ (seen.ended, 1);
        EXPECT_EQ (seen.drops, 0);
    }
}

#endif
