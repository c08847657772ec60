// The listener holds one file at most, and only one the test asked for:
// a second hold would leave a console run waiting on a signal that never
// comes.
#include "TemporaryFolder.h"
#include "TestListener.h"

#include <gtest/gtest.h>

TEST (TestListener, HoldsOnlyTheFirstFileWhoseEntryEndsAsAsked)
{
    struct Case
    {
        const char* hold; // the text of the hold file, or null for none
        const char* entry;
        bool heldFirst;
    };

    for (const auto& c : { Case { nullptr, "/music/a.wav", false }, Case { "", "/music/a.wav", true }, Case { "/b.wav", "/music/a.wav", false }, Case { "/b.wav", "/music/b.wav", true } })
    {
        SCOPED_TRACE (c.hold == nullptr ? "no hold" : c.hold);
        TemporaryFolder folder;
        if (c.hold != nullptr)
            ASSERT_TRUE (folder.getChildFile ("hold").replaceWithText (c.hold));

        TestListener listener (folder.get());
        int asked = 0;
        const auto released = [&asked]
        {
            ++asked;
            return true;
        };

        listener.fileUnderWay (c.entry, released);
        EXPECT_EQ (folder.getChildFile ("held").existsAsFile(), c.heldFirst);
        EXPECT_EQ (asked > 0, c.heldFirst);

        // Never a second time, whatever the entry.
        folder.getChildFile ("held").deleteFile();
        listener.fileUnderWay (c.entry, released);
        if (c.heldFirst)
            EXPECT_FALSE (folder.getChildFile ("held").exists());
    }
}

TEST (TestListener, EachReportReplacesItsOwnFile)
{
    TemporaryFolder folder;
    TestListener listener (folder.get());

    listener.startListTaken ("/a.wav\n/b.wav\n");
    listener.runStateReached ("all done\n/a.wav    =>    /a_44100_16_1.wav");
    listener.inputListChanged ("first");
    listener.inputListChanged ("second");

    EXPECT_EQ (folder.getChildFile ("start-list.txt").loadFileAsString(), "/a.wav\n/b.wav\n");
    EXPECT_EQ (folder.getChildFile ("state.txt").loadFileAsString(), "all done\n/a.wav    =>    /a_44100_16_1.wav");
    EXPECT_EQ (folder.getChildFile ("input.txt").loadFileAsString(), "second");
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}
