#include "PanelTestSupport.h"

TEST_F (PanelTest, DroppedFilesEachGetALine)
{
    TemporaryFolder folder;
    const auto a = makeFile (folder.getChildFile ("a.wav")).getFullPathName();
    const auto b = makeFile (folder.getChildFile ("b.FLAC")).getFullPathName();
    const auto c = makeFile (folder.getChildFile ("c.txt")).getFullPathName();
    const auto d = makeFile (folder.getChildFile ("noextwav")).getFullPathName();
    const auto e = makeFile (folder.getChildFile ("plateau")).getFullPathName();
    const auto f = makeFile (folder.getChildFile ("take.Opus")).getFullPathName();

    panel->filesDropped ({ a, b, c, d, e, f, a }, 0, 0);

    // Unknown extensions are left out, and so are names that merely end in
    // the letters of one ("au", "wm"); a duplicate stays (the worker drops it).
    EXPECT_EQ (panel->inputFilesEditor->getText(), a + "\n" + b + "\n" + f + "\n" + a + "\n");
    EXPECT_EQ (panel->inputFilesEditor->getCaretPosition(), panel->inputFilesEditor->getTotalNumChars());
}

TEST_F (PanelTest, DroppedFolderIsSearchedRecursively)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("one.wav"));
    makeFile (root.getChildFile ("sub/two.OGG"));
    makeFile (root.getChildFile ("sub/deeper/three.Aiff"));
    makeFile (root.getChildFile ("sub/notes.txt"));
    makeFile (root.getChildFile ("sub/.hidden.flac"));

    panel->filesDropped ({ root.getFullPathName() }, 0, 0);

    auto lines = droppedLines();
    lines.sort (false);

    juce::StringArray expected { root.getChildFile ("one.wav").getFullPathName(),
                                 root.getChildFile ("sub/two.OGG").getFullPathName(),
                                 root.getChildFile ("sub/deeper/three.Aiff").getFullPathName(),
                                 root.getChildFile ("sub/.hidden.flac").getFullPathName() };
    expected.sort (false);
    EXPECT_EQ (lines, expected);
}

// Symbolic links need extra rights on Windows; POSIX paths below. The
// Windows forms are in tests/windows.
#if ! JUCE_WINDOWS
TEST_F (PanelTest, DroppedFolderWithALinkLoopEnds)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("loop");
    makeFile (root.getChildFile ("a.wav"));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("self"), true));

    panel->filesDropped ({ root.getFullPathName() }, 0, 0);
    EXPECT_TRUE (panel->inputFilesEditor->getText().contains ("a.wav"));
}

TEST_F (PanelTest, DropsAndAddsKeepOnePathPerLine)
{
    auto& editor = *panel->inputFilesEditor;

    // Typed text without a final line break: the drop starts a new line.
    editor.setText ("/typed/one.wav");
    editor.moveCaretToEnd();
    panel->filesDropped ({ "/dropped/two.wav" }, 0, 0);
    EXPECT_EQ (editor.getText(), "/typed/one.wav\n/dropped/two.wav\n");

    // After a drop the text ends in a line break: an Add leaves no empty line.
    panel->addInputFile (juce::File ("/added/three.wav"));
    EXPECT_EQ (editor.getText(), "/typed/one.wav\n/dropped/two.wav\n/added/three.wav");

    panel->addInputFile (juce::File ("/added/four.wav"));
    EXPECT_EQ (editor.getText(), "/typed/one.wav\n/dropped/two.wav\n/added/three.wav\n/added/four.wav");

    panel->filesDropped ({ "/dropped/five.flac" }, 0, 0);
    EXPECT_EQ (MainContentComponent::splitEntries (editor.getText()).size(), 5);
    EXPECT_FALSE (editor.getText().contains ("\n\n"));

    editor.clear();
    panel->addInputFile (juce::File ("/added/only.wav"));
    EXPECT_EQ (editor.getText(), "/added/only.wav");
    // Several chosen at once: each on its own line, none joined on.
    panel->addInputFiles ({ juce::File ("/added/a b.wav"), juce::File ("/added/c.flac") });
    EXPECT_EQ (editor.getText(), "/added/only.wav\n/added/a b.wav\n/added/c.flac");
}

#endif

TEST_F (PanelTest, ClearEmptiesTheListForGood)
{
    auto& editor = *panel->inputFilesEditor;
    editor.setText ("/a/one.wav\n/b/two.wav");
    panel->clearInputButton->triggerClick();
    runMessages();

    EXPECT_EQ (editor.getText(), "");
    EXPECT_FALSE (editor.undo());
    EXPECT_EQ (editor.getText(), "");
}

TEST_F (PanelTest, AcceptedExtensionsAreTheInputFormatTable)
{
    const auto extensions = panel->getAcceptedExtensions();
    const auto expected = juce::StringArray::fromTokens ("wav bwf rf64 w64 aiff aif aifc caf au snd flac ogg oga opus mp3 mp2 "
                                                         "m4a m4b mp4 aac 3gp wma asf wmv wm wv ape tta mka webm ac3",
                                                         " ",
                                                         {});
    EXPECT_EQ (extensions, expected);
}
