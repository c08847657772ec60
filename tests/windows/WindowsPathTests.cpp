/*
 * Follows Windows paths through the program, from the naming functions and the panel's input list
 * to files on disk. The first test compares a table of inputs with exact output paths, and the
 * second checks how typed, dropped and added paths share the editor's text. The last two build a
 * temporary folder and walk it with FolderWalk::findFiles; the surrogate test then hands the found
 * entry to a worker and looks for the converted file. These two skip themselves where the system
 * cannot make the name or link they need.
 */
#include "FolderWalk.h"
#include "HID_Write_Thread.h"
#include "OutputName.h"
#include "PanelTestSupport.h"
#include "RecordingOwner.h"

#include <gtest/gtest.h>
#include <windows.h>

// The naming rule and the input list with Windows paths: drive letters,
// backslashes, forward slashes typed by hand, network shares.
TEST (WindowsPaths, OutputPathsFollowTheNamingRule)
{
    struct Case
    {
        const char* input;
        int rate, bits, channels;
        const char* output;
    };

    // Only the last extension of the file name goes: b.c.flac keeps b.c, and the dot in music.old
    // is left alone when song has no extension. Forward slashes come out as backslashes.
    const Case cases[] = {
        { "C:\\music\\song.mp3", 44100, 16, 2, "C:\\music\\song_44100_16_2.wav" },
        { "C:\\music\\song", 48000, 24, 1, "C:\\music\\song_48000_24_1.wav" },
        { "C:\\music.old\\song", 8000, 8, 1, "C:\\music.old\\song_8000_8_1.wav" },
        { "D:\\a\\b.c.flac", 22050, 16, 2, "D:\\a\\b.c_22050_16_2.wav" },
        { "C:\\x.mp3\\y.mp3", 44100, 16, 1, "C:\\x.mp3\\y_44100_16_1.wav" },
        { "C:\\music\\LOUD.WAV", 192000, 24, 2, "C:\\music\\LOUD_192000_24_2.wav" },
        { "C:/music/song.wma", 44100, 16, 2, "C:\\music\\song_44100_16_2.wav" },
        { "\\\\server\\share\\song.ogg", 6000, 8, 2, "\\\\server\\share\\song_6000_8_2.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OutputName::makePath (c.input, OutputName::makeSuffix (c.rate, c.bits, c.channels)), c.output) << c.input;
}

TEST_F (PanelTest, WindowsPathsKeepOnePathPerLine)
{
    auto& editor = *ui (*panel).inputFilesEditor;

    editor.setText ("C:\\typed\\one.wav");
    editor.moveCaretToEnd();
    panel->filesDropped ({ "C:\\dropped\\two.wav" }, 0, 0);
    waitForDrops();
    // The typed line has no line break, so the drop has to put one before its path as well as
    // after it. The next add finds that break and must not double it.
    EXPECT_EQ (editor.getText(), "C:\\typed\\one.wav\nC:\\dropped\\two.wav\n");

    panel->addInputFile (juce::File ("D:\\added\\three.wav"));
    EXPECT_EQ (editor.getText(), "C:\\typed\\one.wav\nC:\\dropped\\two.wav\nD:\\added\\three.wav");

    panel->addInputFile (juce::File ("\\\\server\\share\\four.wma"));
    EXPECT_EQ (MainContentComponent::splitEntries (editor.getText()).size(), 4);
    EXPECT_TRUE (editor.getText().endsWith ("\n\\\\server\\share\\four.wma"));
    EXPECT_FALSE (editor.getText().contains ("\n\n"));
}

// A Windows name is UTF-16 that need not be valid: an unpaired surrogate is
// kept (WTF-8 inside), shown as U+FFFD, and the output has it too.
TEST (WindowsPaths, ANameWithALoneSurrogateIsConvertedUnderItsOwnName)
{
    TemporaryFolder folder;
    const auto seed = folder.getChildFile ("seed.wav");

    {
        // The inner scope destroys the writer, which completes the WAV header and closes the file
        // before it is copied and deleted.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (seed.createOutputStream().release(), 44100, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, 441);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    const std::wstring dir = folder.get().getFullPathName().toWideCharPointer();
    // 0xd800 is a high surrogate; the b that follows is no low surrogate, so it stays unpaired.
    const std::wstring lone (1, (wchar_t) 0xd800);
    const auto input = dir + L"\\a" + lone + L"b.wav";

    if (! CopyFileW (seed.getFullPathName().toWideCharPointer(), input.c_str(), TRUE))
        GTEST_SKIP() << "this file system takes no unpaired surrogate";

    // With the seed left in place the walk would find two files.
    ASSERT_TRUE (seed.deleteFile());

    const auto found = FolderWalk::findFiles (FilePath (folder.get()));
    ASSERT_EQ (found.size(), 1u);
    EXPECT_FALSE (found[0].isText());
    // The b is written \x62 because a plain b would be read as another digit of the hex escape
    // before it.
    EXPECT_EQ (found[0].getFileNameForDisplay(), juce::String::fromUTF8 ("a\xef\xbf\xbd\x62.wav"));

    HID_Write_Thread worker;
    RecordingOwner owner;
    worker.owner = &owner;
    worker.sampleRate = 22050;
    worker.bitsPerSample = 16;
    worker.numChannels = 1;
    worker.inputFiles = { found[0].toEntryText() };
    worker.runBatch();

    const auto shown = folder.get().getFullPathName() + juce::String::fromUTF8 ("\\a\xef\xbf\xbd");
    EXPECT_EQ (owner.getLines(), juce::StringArray (shown + "b.wav" + LogLine::arrow + shown + "b_22050_16_1.wav"));
    // The log shows U+FFFD for the surrogate, so only a lookup by the raw UTF-16 name proves that
    // the output kept it.
    EXPECT_NE (GetFileAttributesW ((dir + L"\\a" + lone + L"b_22050_16_1.wav").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A link back up its own tree is no loop: a folder is known by its volume
// and file index, whatever the path that leads to it.
TEST (WindowsPaths, AFolderLinkBackUpItsTreeIsNotWalkedAgain)
{
    TemporaryFolder folder;
    const auto inner = folder.getChildFile ("a");
    ASSERT_TRUE (inner.createDirectory());
    ASSERT_TRUE (inner.getChildFile ("x.wav").replaceWithText ("x"));

    const auto link = inner.getChildFile ("up");

    // Where links are made but not followed (Wine), there is no loop to find.
    if (! CreateSymbolicLinkW (link.getFullPathName().toWideCharPointer(), folder.get().getFullPathName().toWideCharPointer(), SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        || ! link.getChildFile ("a").isDirectory())
        GTEST_SKIP() << "no folder links here";

    const auto found = FolderWalk::findFiles (FilePath (folder.get()));
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].toFile(), inner.getChildFile ("x.wav"));
    // Started from a, the walk can go through up to the parent and meet a again; x.wav must still
    // count once.
    EXPECT_EQ (FolderWalk::findFiles (FilePath (inner)).size(), 1u);
    // This removes the link itself, not the folder it points to.
    RemoveDirectoryW (link.getFullPathName().toWideCharPointer());
}
