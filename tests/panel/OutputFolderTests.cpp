/*
 * Follows the output folder choice from the panel's selector to the files a batch writes and to
 * the folder its open button shows. Batches are real: short WAV files are dropped or typed in,
 * Start is clicked, and the worker is waited for. triggerClick() posts a message, so runMessages()
 * has to follow each click before its effect can be seen. In two tests openFolder is replaced by a
 * function that records the folder, so no file manager starts; the last test leaves it in place
 * and takes the programs away instead.
 */
#include "PanelTestSupport.h"

TEST_F (PanelTest, OutputFolderChoiceIsShownAndGivenBack)
{
    auto& box = ui (*panel).outputFolderRow->getBox();
    EXPECT_EQ (box.getText(), "Next to each input");
    EXPECT_TRUE (panel->getOutputFolderChoice().nextToEachInput);
    EXPECT_EQ (panel->getOutputFolderChoice().folder, "");
    EXPECT_EQ (box.getNumItems(), 2); // and "Choose a folder…"

    TemporaryFolder folder;
    const auto out = folder.getChildFile ("out").getFullPathName();
    // The folder does not exist on disk; a full path is enough for it to be accepted.
    panel->setOutputFolderChoice ({ false, out });
    EXPECT_EQ (box.getText(), out);
    EXPECT_FALSE (panel->getOutputFolderChoice().nextToEachInput);
    EXPECT_EQ (panel->getOutputFolderChoice().folder, out);

    // Back to "next to each input": the folder stays on offer.
    box.setSelectedId (OutputFolderRow::nextToEachInputItemId, juce::sendNotificationSync);
    // The selection was sent synchronously, so the panel has already taken it in without running
    // messages.
    EXPECT_TRUE (panel->getOutputFolderChoice().nextToEachInput);
    EXPECT_EQ (panel->getOutputFolderChoice().folder, out);
    // The two fixed entries and the folder chosen before.
    EXPECT_EQ (box.getNumItems(), 3);

    // A folder that is no full path is none.
    panel->setOutputFolderChoice ({ false, "relative/out" });
    EXPECT_TRUE (panel->getOutputFolderChoice().nextToEachInput);
    // The refused path also drops the folder kept until now, rather than falling back to it.
    EXPECT_EQ (panel->getOutputFolderChoice().folder, "");
}

TEST_F (PanelTest, ADroppedFolderKeepsItsSubFoldersInTheOutputFolder)
{
    TemporaryFolder folder;
    const auto album = folder.getChildFile ("music/Album");
    const auto first = PanelTest::writeShortWav (album.getChildFile ("CD1/a.wav"));
    const auto second = PanelTest::writeShortWav (album.getChildFile ("CD2/b.wav"));
    const auto loose = PanelTest::writeShortWav (folder.getChildFile ("elsewhere/loose.wav"));
    const auto out = folder.getChildFile ("out");

    juce::Array<juce::File> opened;
    ui (*panel).outputFolderRow->openFolder = [&opened] (const juce::File& f)
    { opened.add (f); };
    // Nothing has been converted yet, so there is no output folder to open.
    EXPECT_FALSE (ui (*panel).outputFolderRow->getOpenButton().isEnabled());

    panel->setOutputFolderChoice ({ false, out.getFullPathName() });
    panel->filesDropped ({ album.getFullPathName(), loose.getFullPathName() }, 0, 0);
    // Dropped folders are searched asynchronously; a Start before the search ends could miss their
    // files.
    waitForDrops();
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    // The path is kept from the dropped folder's own name downwards: music/Album/CD1/a.wav becomes
    // Album/CD1/a_44100_16_1.wav under the output folder, without "music". The loose file goes
    // straight into the output folder.
    EXPECT_TRUE (out.getChildFile ("Album/CD1/a_44100_16_1.wav").existsAsFile());
    EXPECT_TRUE (out.getChildFile ("Album/CD2/b_44100_16_1.wav").existsAsFile());
    EXPECT_TRUE (out.getChildFile ("loose_44100_16_1.wav").existsAsFile());
    // Still just the two inputs: no output was written beside them.
    EXPECT_EQ (folder.getChildFile ("music").findChildFiles (juce::File::findFiles, true).size(), 2);
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "all done");

    // It opens the output folder itself.
    ASSERT_TRUE (ui (*panel).outputFolderRow->getOpenButton().isEnabled());
    ui (*panel).outputFolderRow->getOpenButton().triggerClick();
    runMessages();
    EXPECT_EQ (opened, juce::Array<juce::File> { out });

    // Cleared, the list forgets the folder: the same file typed again is
    // a loose file.
    ui (*panel).clearInputButton->triggerClick();
    runMessages();
    EXPECT_TRUE (ui (*panel).givenFolders.isEmpty());
    // The choice still names this folder, so the next batch has to create it again, and what is
    // found there afterwards comes from that batch alone.
    out.deleteRecursively();
    ui (*panel).inputFilesEditor->setText (first.getFullPathName());
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();
    // Typed alone, the file lands at the top of the output folder, not under Album/CD1.
    EXPECT_TRUE (out.getChildFile ("a_44100_16_1.wav").existsAsFile());
    juce::ignoreUnused (second);
}

TEST_F (PanelTest, NextToEachInputOpensTheFolderOfTheFirstOutput)
{
    TemporaryFolder folder;
    const auto input = PanelTest::writeShortWav (folder.getChildFile ("album/a.wav"));
    juce::Array<juce::File> opened;
    ui (*panel).outputFolderRow->openFolder = [&opened] (const juce::File& f)
    { opened.add (f); };

    // The first line names a file that does not exist and gives no output, so the folder to open
    // comes from the second line.
    ui (*panel).inputFilesEditor->setText (folder.getChildFile ("missing.wav").getFullPathName() + "\n" + input.getFullPathName());
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    ASSERT_TRUE (ui (*panel).outputFolderRow->getOpenButton().isEnabled());
    ui (*panel).outputFolderRow->getOpenButton().triggerClick();
    runMessages();
    EXPECT_EQ (opened, juce::Array<juce::File> { input.getParentDirectory() });
}

// Windows opens a folder through its shell's own open, always there.
#if ! JUCE_WINDOWS
TEST_F (PanelTest, WithoutAProgramToOpenFoldersTheStatusRowSaysSo)
{
    // A folder a shell would take for a command; nothing may run it.
    TemporaryFolder folder;
    const auto input = PanelTest::writeShortWav (folder.getChildFile ("$(echo pwned>PWNED)/a.wav"));
    const auto emptyPath = folder.getChildFile ("bin");
    ASSERT_TRUE (emptyPath.createDirectory());

    ui (*panel).inputFilesEditor->setText (input.getFullPathName());
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();
    // Checked while PATH is still untouched: a failure returns here, before there is anything to
    // restore.
    ASSERT_TRUE (ui (*panel).outputFolderRow->getOpenButton().isEnabled());

    // No ASSERT stands between the changes and their undoing, so the test cannot return with PATH
    // or the working directory altered.
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto oldFolder = juce::File::getCurrentWorkingDirectory();
    ::setenv ("PATH", emptyPath.getFullPathName().toRawUTF8(), 1);
    // The redirection in the folder's name would write PWNED to the current directory, so that is
    // moved to where the search at the end looks.
    folder.get().setAsCurrentWorkingDirectory();

    ui (*panel).outputFolderRow->getOpenButton().triggerClick();
    runMessages();

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    oldFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ (ui (*panel).statusLabel->getText(), "no program to open the folder was found (xdg-open, gio or a file manager)");
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, true, "PWNED").size(), 0);
}
#endif
