// Dropped folders that loop, hide parts of themselves or hold very many
// files, and closing the panel in the middle of a file.
#include "FolderSnapshot.h"
#include "PanelTestSupport.h"
#include "ScopedNoFileOverride.h"
#include "TestPrinters.h"

TEST_F (PanelTest, DroppedFolderWithLinkLoopsListsEveryFileOnce)
{
    // A link to the folder itself, and two sub-folders linking to each other.
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("top.wav"));
    makeFile (root.getChildFile ("a/one.flac"));
    makeFile (root.getChildFile ("b/two.ogg"));
    // The file called on is the target and the argument is the link to make, so self points back
    // at root.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("self"), true));
    ASSERT_TRUE (root.getChildFile ("b").createSymbolicLink (root.getChildFile ("a/to-b"), true));
    ASSERT_TRUE (root.getChildFile ("a").createSymbolicLink (root.getChildFile ("b/to-a"), true));

    panel->filesDropped ({ root.getFullPathName() }, 0, 0);
    waitForDrops();

    auto lines = droppedLines();
    // The order in which folders are read is not fixed, so the lines are sorted to match expected,
    // which is written in that order.
    lines.sort (false);
    juce::StringArray expected { root.getChildFile ("a/one.flac").getFullPathName(),
                                 root.getChildFile ("b/two.ogg").getFullPathName(),
                                 root.getChildFile ("top.wav").getFullPathName() };
    EXPECT_EQ (lines, expected);
}

TEST_F (PanelTest, DroppedFolderWithAnUnreadableSubFolder)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("open/one.wav"));
    makeFile (root.getChildFile ("closed/hidden.wav"));
    makeFile (root.getChildFile ("closed/deeper/two.wav"));
    makeFile (root.getChildFile ("last.wav"));
    const auto closed = root.getChildFile ("closed").getFullPathName().toRawUTF8();
    ASSERT_EQ (::chmod (closed, 0), 0);

    {
        // Capabilities belong to a thread, and a thread started from this one inherits the reduced
        // set. The drop and the wait both sit inside this block so that the reading is over before
        // they come back.
        const ScopedNoFileOverride asOrdinaryUser;

        // An ordinary user is held back by the permission bits alone; only root has to have given
        // up the override for the result to mean anything.
        if (::geteuid() == 0 && ! asOrdinaryUser.isActive())
        {
            ::chmod (closed, 0755);
            GTEST_SKIP() << "root reads every folder here, and cannot give that up";
        }

        panel->filesDropped ({ root.getFullPathName() }, 0, 0);
        waitForDrops();
    }

    ::chmod (closed, 0755);
    auto lines = droppedLines();
    lines.sort (false);
    // With no search permission on closed, deeper/two.wav cannot be reached either, so neither
    // file below it may appear.
    EXPECT_EQ (lines, juce::StringArray (root.getChildFile ("last.wav").getFullPathName(), root.getChildFile ("open/one.wav").getFullPathName()));
}

TEST_F (PanelTest, DroppedFolderOfTenThousandFiles)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("many");
    juce::StringArray expected;

    for (int sub = 0; sub < 100; ++sub)
    {
        const auto subFolder = root.getChildFile ("album " + juce::String (sub));
        ASSERT_TRUE (subFolder.createDirectory());

        for (int i = 0; i < 100; ++i)
        {
            const auto file = subFolder.getChildFile ("track " + juce::String (i) + (i % 2 == 0 ? ".wav" : ".FLAC"));
            ASSERT_TRUE (file.create());
            expected.add (file.getFullPathName());
        }
    }

    panel->filesDropped ({ root.getFullPathName() }, 0, 0);
    waitForDrops();

    auto lines = droppedLines();
    ASSERT_EQ (lines.size(), 10000);
    lines.sort (false);
    // Files were made in number order, which is not string order: album 10 sorts before album 2.
    // Both lists need the same sort.
    expected.sort (false);
    EXPECT_EQ (lines, expected);
}

TEST_F (PanelTest, ClosingThePanelMidFileLeavesNoPartialOrTemporaryFile)
{
    TemporaryFolder folder;
    const auto input = writeLongWav (folder.getChildFile ("long.wav"));
    // Taken after the input exists and before the start, so the input counts as known and whatever
    // the conversion leaves behind counts as new.
    const FolderSnapshot before (folder.get());
    chooseSlowSettings (input);
    ui (*panel).startButton->triggerClick();
    // triggerClick only posts the click; it is handled once the messages run.
    runMessages();

    // Mid-file once an output is open in the folder (named or not, the
    // process holds a handle on it).
    const auto outputOpen = [&folder]
    {
        for (const auto& link : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        {
            const auto target = link.getFile().getLinkedTarget().getFullPathName();

            // The input lies in the same folder and must not count. The target of an unlinked
            // output still begins with the folder and ends in (deleted), so that one does.
            if (target.startsWith (folder.get().getFullPathName()) && ! target.endsWith ("long.wav"))
                return true;
        }

        return false;
    };

    // Polls for about 30 s at most (6000 waits of 5 ms) and gives up early if the worker has
    // ended.
    for (int i = 0; i < 6000 && writeThread.isThreadRunning() && ! outputOpen(); ++i)
        juce::Thread::sleep (5);

    ASSERT_TRUE (outputOpen());
    // No wait follows, so the worker has to have ended and cleaned up by the time the destructor
    // returns.
    panel = nullptr;

    EXPECT_FALSE (writeThread.isThreadRunning());
    EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
    EXPECT_EQ (before.findNew(), juce::StringArray());
}
