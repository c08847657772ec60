#include "PanelTestSupport.h"

#if ! JUCE_WINDOWS
#include <cstdlib>
#endif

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
    waitForDrops();

    // Every file given by name, whatever its extension or none (its content
    // decides); a duplicate stays (the worker drops it).
    EXPECT_EQ (ui (*panel).inputFilesEditor->getText(), a + "\n" + b + "\n" + c + "\n" + d + "\n" + e + "\n" + f + "\n" + a + "\n");
    EXPECT_EQ (ui (*panel).inputFilesEditor->getCaretPosition(), ui (*panel).inputFilesEditor->getTotalNumChars());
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
    waitForDrops();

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
    waitForDrops();
    EXPECT_TRUE (ui (*panel).inputFilesEditor->getText().contains ("a.wav"));
}

TEST_F (PanelTest, DropsAndAddsKeepOnePathPerLine)
{
    auto& editor = *ui (*panel).inputFilesEditor;

    // Typed text without a final line break: the drop starts a new line.
    editor.setText ("/typed/one.wav");
    editor.moveCaretToEnd();
    panel->filesDropped ({ "/dropped/two.wav" }, 0, 0);
    waitForDrops();
    EXPECT_EQ (editor.getText(), "/typed/one.wav\n/dropped/two.wav\n");

    // After a drop the text ends in a line break: an Add leaves no empty line.
    panel->addInputFile (juce::File ("/added/three.wav"));
    EXPECT_EQ (editor.getText(), "/typed/one.wav\n/dropped/two.wav\n/added/three.wav");

    panel->addInputFile (juce::File ("/added/four.wav"));
    EXPECT_EQ (editor.getText(), "/typed/one.wav\n/dropped/two.wav\n/added/three.wav\n/added/four.wav");

    panel->filesDropped ({ "/dropped/five.flac" }, 0, 0);
    waitForDrops();
    EXPECT_EQ (MainContentComponent::splitEntries (editor.getText()).size(), 5);
    EXPECT_FALSE (editor.getText().contains ("\n\n"));

    editor.clear();
    panel->addInputFile (juce::File ("/added/only.wav"));
    EXPECT_EQ (editor.getText(), "/added/only.wav");
    // Several chosen at once: each on its own line, none joined on.
    panel->addInputFiles ({ juce::File ("/added/a b.wav"), juce::File ("/added/c.flac") });
    EXPECT_EQ (editor.getText(), "/added/only.wav\n/added/a b.wav\n/added/c.flac");

    // A drop with the caret in the middle goes after the caret's line, and
    // leaves no empty line before the next.
    editor.setCaretPosition (3);
    panel->filesDropped ({ "/dropped/six.wav", "/dropped/seven.wav" }, 0, 0);
    waitForDrops();
    EXPECT_EQ (editor.getText(), "/added/only.wav\n/dropped/six.wav\n/dropped/seven.wav\n/added/a b.wav\n/added/c.flac");
}

#endif

TEST_F (PanelTest, ClearEmptiesTheListAndUndoBringsItBack)
{
    auto& editor = *ui (*panel).inputFilesEditor;
    editor.setText ("/a/one.wav\n/b/two.wav");
    editor.setCaretPosition (4);
    ui (*panel).clearInputButton->triggerClick();
    runMessages();
    EXPECT_EQ (editor.getText(), "");

    // Ctrl+Z, as a user who cleared by mistake presses it.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (editor.getText(), "/a/one.wav\n/b/two.wav");
    EXPECT_EQ (editor.getCaretPosition(), 4);

    EXPECT_TRUE (editor.redo());
    EXPECT_EQ (editor.getText(), "");
    EXPECT_FALSE (editor.redo());
}

TEST_F (PanelTest, AcceptedExtensionsAreTheInputFormatTable)
{
    const auto extensions = panel->getAcceptedExtensions();
    const auto expected = juce::StringArray::fromTokens ("wav bwf rf64 w64 aiff aif aifc caf au snd flac ogg oga opus mp3 mp2 "
                                                         "m4a m4b mp4 aac 3gp wma asf wmv wm wv ape tta mka webm ac3 "
                                                         "mkv mov m4v 3g2 avi ts m2ts mts vob mpg mpeg flv ogv mxf dv "
                                                         "dsf dff mod xm it s3m "
                                                         "amr awb spx sph nist voc sf ircam avr pvf 8svx iff sds "
                                                         "mpc tak shn dts thd mlp eac3 ra rm m4r",
                                                         " ",
                                                         {});
    EXPECT_EQ (extensions, expected);
}

TEST_F (PanelTest, DragOverTheWindowHighlightsTheListWhereverThePointerIs)
{
    const auto list = ui (*panel).inputFilesEditor->getBounds();
    const juce::Point<int> inside (list.getCentreX(), list.getCentreY()), edge (list.getX() - 1, list.getCentreY());
    const auto plain = panel->createComponentSnapshot (panel->getLocalBounds());

    // Over the log, then over Start: the list is the one place a drop goes.
    panel->fileDragEnter ({ "/music/a.wav" }, 400, 400);
    EXPECT_TRUE (panel->isDropHighlighted());
    panel->fileDragMove ({ "/music/a.wav" }, 700, 570);
    EXPECT_TRUE (panel->isDropHighlighted());

    const auto highlighted = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_NE (highlighted.getPixelAt (inside.x, inside.y), plain.getPixelAt (inside.x, inside.y));
    EXPECT_NE (highlighted.getPixelAt (edge.x, edge.y), plain.getPixelAt (edge.x, edge.y));

    panel->fileDragExit ({ "/music/a.wav" });
    EXPECT_FALSE (panel->isDropHighlighted());
    const auto after = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (after.getPixelAt (inside.x, inside.y), plain.getPixelAt (inside.x, inside.y));
    EXPECT_EQ (after.getPixelAt (edge.x, edge.y), plain.getPixelAt (edge.x, edge.y));

    // A drop ends the drag without an exit.
    panel->fileDragEnter ({ "/music/a.wav" }, 400, 100);
    panel->filesDropped ({ "/music/a.wav" }, 400, 100);
    waitForDrops();
    EXPECT_FALSE (panel->isDropHighlighted());
}

TEST_F (PanelTest, DropThatAddsNothingSaysWhy)
{
    TemporaryFolder folder;
    const auto noAudio = folder.getChildFile ("no audio");
    makeFile (noAudio.getChildFile ("notes.txt"));
    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    const auto converted = folder.getChildFile ("converted");
    makeFile (converted.getChildFile ("take_44100_16_1.wav"));
    makeFile (converted.getChildFile ("sub/Take_48000_24_2.WAV"));
    makeFile (converted.getChildFile ("cover.jpg"));
    const auto notes = makeFile (folder.getChildFile ("notes.txt"));
    const auto cover = makeFile (folder.getChildFile ("cover.jpg"));

    struct Case
    {
        juce::StringArray dropped;
        const char* status;
    };

    const Case cases[] = {
        { { noAudio.getFullPathName() }, "no audio files in this folder" },
        { { empty.getFullPathName() }, "no audio files in this folder" },
        { { noAudio.getFullPathName(), empty.getFullPathName() }, "no audio files in these folders" },
        { { converted.getFullPathName() }, "only this program's own outputs: nothing added" },
    };

    ui (*panel).inputFilesEditor->setText ("/typed/one.wav\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dropped.joinIntoString (", "));
        panel->setStatusText ({});
        panel->filesDropped (c.dropped, 0, 0);
        waitForDrops();
        EXPECT_EQ (panel->getStatusRowText(), c.status);
        EXPECT_EQ (ui (*panel).inputFilesEditor->getText(), "/typed/one.wav\n");
    }

    // What a drop adds is plain to see: the last notice goes. A file given
    // by name is added whatever its name: its content decides.
    panel->filesDropped ({ "/music/a.wav", notes.getFullPathName(), cover.getFullPathName(), "/not/there.txt" }, 0, 0);
    waitForDrops();
    EXPECT_EQ (panel->getStatusRowText(), "");
    EXPECT_EQ (droppedLines(), juce::StringArray ("/typed/one.wav", "/music/a.wav", notes.getFullPathName(), cover.getFullPathName(), "/not/there.txt"));
}

TEST_F (PanelTest, DropDuringABatchGoesToTheNextOneAndSaysSo)
{
    TemporaryFolder folder;
    const auto input = writeLongWav (folder.getChildFile ("long.wav"));
    const auto album = folder.getChildFile ("album");
    const auto one = makeFile (album.getChildFile ("one.flac")).getFullPathName();
    const auto two = makeFile (album.getChildFile ("two.wav")).getFullPathName();
    makeFile (album.getChildFile ("notes.txt"));

    chooseSlowSettings (input);
    ui (*panel).startButton->triggerClick();
    runMessages();
    tick();
    ASSERT_TRUE (writeThread.isThreadRunning());
    EXPECT_FALSE (ui (*panel).inputFilesEditor->isEnabled());

    EXPECT_TRUE (panel->isInterestedInFileDrag ({ album.getFullPathName() }));
    panel->filesDropped ({ album.getFullPathName() }, 0, 0);
    waitForDrops();

    EXPECT_EQ (droppedLines(), juce::StringArray (input.getFullPathName(), one, two));
    EXPECT_EQ (panel->getStatusRowText(), "added for the next batch: 2 files");

    // The progress does not take the bar back at once.
    tick();
    EXPECT_EQ (panel->getStatusRowText(), "added for the next batch: 2 files");

    // Nor for ever; and a drop that adds nothing says why there too.
    ui (*panel).noticeMilliseconds = 0;
    const auto papers = folder.getChildFile ("papers");
    makeFile (papers.getChildFile ("notes.txt"));
    panel->filesDropped ({ papers.getFullPathName() }, 0, 0);
    waitForDrops();
    EXPECT_EQ (panel->getStatusRowText(), "no audio files in this folder");
    tick();
    EXPECT_TRUE (panel->getStatusRowText().startsWith ("converting 0 / 1")) << panel->getStatusRowText();

    // The running batch keeps the entries it started with.
    panel->buttonClicked (ui (*panel).startButton.get());
    waitForBatchEnd();
    EXPECT_FALSE (ui (*panel).outputLogEditor->getText().contains ("one.flac"));
    EXPECT_EQ (droppedLines(), juce::StringArray (input.getFullPathName(), one, two));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ album.getFullPathName() }));
}

// The dialog programs are for X11 desktops; a stand-in zenity first in PATH
// answers at once.
#if ! JUCE_WINDOWS
namespace
{
/** While it lives, PATH leads to a zenity that prints what answerWith()
    last gave, one line each, and exits with 0. The panel finds it at the
    first Add and keeps it. */
class StandInZenity
{
public:
    StandInZenity()
        : savedPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        // Shell builtins only: PATH leads nowhere else.
        const auto program = folder.getChildFile ("zenity");
        program.replaceWithText ("#!/bin/sh\n"
                                 "while IFS= read -r line; do printf '%s\\n' \"$line\"; done < \""
                                     + folder.getChildFile ("answer").getFullPathName() + "\"\n",
                                 false,
                                 false,
                                 "\n");
        program.setExecutePermission (true);
        ::setenv ("PATH", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~StandInZenity() { ::setenv ("PATH", savedPath.toRawUTF8(), 1); }

    void answerWith (const juce::StringArray& lines)
    {
        folder.getChildFile ("answer").replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n");
    }

private:
    TemporaryFolder folder;
    juce::String savedPath;
};
} // namespace

TEST_F (PanelTest, AddButtonsLeaveOutOutputsAndAddAFolderAsADrop)
{
    TemporaryFolder folder;
    const auto album = folder.getChildFile ("album");
    const auto take2 = makeFile (album.getChildFile ("take2.wav")).getFullPathName();
    const auto take10 = makeFile (album.getChildFile ("Take10.Flac")).getFullPathName();
    const auto output = makeFile (album.getChildFile ("take2_44100_16_1.wav")).getFullPathName();

    StandInZenity zenity;

    auto answerOf = [this, &zenity] (juce::TextButton& button, const juce::StringArray& answer)
    {
        zenity.answerWith (answer);
        panel->setStatusText ("waiting");
        const auto before = ui (*panel).inputFilesEditor->getText();
        button.triggerClick();

        for (int i = 0; i < 500 && panel->getStatusRowText() == "waiting" && ui (*panel).inputFilesEditor->getText() == before; ++i)
            runMessages (10);
    };

    // Only outputs of ours chosen: nothing added, and the status row says so.
    answerOf (*ui (*panel).addFileButton, { output });
    EXPECT_EQ (panel->getStatusRowText(), "only this program's own outputs: nothing added");
    EXPECT_EQ (ui (*panel).inputFilesEditor->getText(), "");

    // A folder: its audio files in natural order, without the output.
    answerOf (*ui (*panel).addFolderButton, { album.getFullPathName() });
    EXPECT_EQ (droppedLines(), juce::StringArray (take2, take10));
    // Remembered as a folder given, for an output folder to keep its name.
    EXPECT_EQ (ui (*panel).givenFolders, juce::StringArray (album.getFullPathName()));

    // A folder without audio files says so, as its drop does.
    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    answerOf (*ui (*panel).addFolderButton, { empty.getFullPathName() });
    EXPECT_EQ (panel->getStatusRowText(), "no audio files in this folder");
    EXPECT_EQ (droppedLines(), juce::StringArray (take2, take10));
}
#endif
