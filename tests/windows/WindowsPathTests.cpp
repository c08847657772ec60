/*
 * Checks Windows path handling in two places: the rule that derives an output name from an input
 * path and format, and the panel's text box that lists one input per line. The first is a table of
 * inputs and exact results. The second builds up one text by typing, dropping and adding, so each
 * step depends on the text left by the one before.
 */
#include "OutputName.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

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

    // Just a dot in the last path component starts an extension: "C:\\music.old\\song" keeps its
    // folder intact, and "b.c.flac" loses only ".flac". Forward slashes come out as backslashes.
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
    auto& editor = *panel->inputFilesEditor;

    editor.setText ("C:\\typed\\one.wav");
    editor.moveCaretToEnd();
    panel->filesDropped ({ "C:\\dropped\\two.wav" }, 0, 0);
    EXPECT_EQ (editor.getText(), "C:\\typed\\one.wav\nC:\\dropped\\two.wav\n");

    // The drop left a trailing newline and this call does not, so the two calls cover both
    // starting states: here no blank line may appear, and next a separator must be added.
    panel->addInputFile (juce::File ("D:\\added\\three.wav"));
    EXPECT_EQ (editor.getText(), "C:\\typed\\one.wav\nC:\\dropped\\two.wav\nD:\\added\\three.wav");

    panel->addInputFile (juce::File ("\\\\server\\share\\four.wma"));
    EXPECT_EQ (MainContentComponent::splitEntries (editor.getText()).size(), 4);
    EXPECT_TRUE (editor.getText().endsWith ("\n\\\\server\\share\\four.wma"));
    EXPECT_FALSE (editor.getText().contains ("\n\n"));
}
