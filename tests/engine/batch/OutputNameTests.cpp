/*
 * Checks how OutputName::makePath turns an input path and a suffix into the path of the WAV. The
 * first test covers the file name alone, the second the output folder and the base whose
 * sub-folders are kept below it. The second runs each row twice, as text and as raw bytes, so the
 * two ways must agree.
 */
#include "OutputName.h"

#include <gtest/gtest.h>

// POSIX paths; tests/windows checks the same rule with drive-letter paths.
#if ! JUCE_WINDOWS
TEST (OutputName, OutputPathsFollowTheNamingRule)
{
    struct Case
    {
        const char* input;
        int rate, bits, channels;
        const char* output;
    };

    // Just the last extension of the last path part is dropped: /a/b.c.flac keeps b.c, and
    // /music.old/song has nothing to drop. A name that is all extension, such as .flac, leaves the
    // suffix alone as the name.
    const Case cases[] = {
        { "/music/song.mp3", 44100, 16, 2, "/music/song_44100_16_2.wav" },
        { "/music/song", 48000, 24, 1, "/music/song_48000_24_1.wav" },
        { "/music.old/song", 8000, 8, 1, "/music.old/song_8000_8_1.wav" },
        { "/a/b.c.flac", 22050, 16, 2, "/a/b.c_22050_16_2.wav" },
        { "/x.mp3/y.mp3", 44100, 16, 1, "/x.mp3/y_44100_16_1.wav" },
        { "/music/.flac", 44100, 16, 1, "/music/_44100_16_1.wav" },
        { "/music/LOUD.WAV", 192000, 24, 2, "/music/LOUD_192000_24_2.wav" },
        { "/music//double/./song.ogg", 6000, 8, 2, "/music/double/song_6000_8_2.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OutputName::makePath (c.input, OutputName::makeSuffix (c.rate, c.bits, c.channels)), c.output) << c.input;
}

TEST (OutputName, AnOutputFolderKeepsTheSubFoldersUnderTheBase)
{
    struct Case
    {
        const char* input;
        const char* outputFolder;
        const char* base;
        const char* output;
    };

    // An empty output folder keeps the result beside the input. Otherwise the folders between base
    // and file name are carried over, so base /music puts Album/CD1 under /out; with no usable
    // base the file lands directly in /out.
    const Case cases[] = {
        { "/music/Album/CD1/a.flac", "", "/music", "/music/Album/CD1/a_44100_16_1.wav" },
        { "/music/Album/CD1/a.flac", "/out", "/music", "/out/Album/CD1/a_44100_16_1.wav" },
        { "/music/Album/CD1/a.flac", "/out/", "/music/", "/out/Album/CD1/a_44100_16_1.wav" },
        { "/music/Album/CD1/a.flac", "/out", "", "/out/a_44100_16_1.wav" },
        { "/music/Album/CD1/a.flac", "/out", "/elsewhere", "/out/a_44100_16_1.wav" }, // not under its base
        { "/music/Album/CD1/a.flac", "/out", "/music/Album/CD1/a.flac", "/out/a_44100_16_1.wav" },
        { "/music/Album.v2/b", "/out", "/music", "/out/Album.v2/b_44100_16_1.wav" },
        { "/a.flac", "/out", "", "/out/a_44100_16_1.wav" },
        // A ".." below the base would climb out of the output folder.
        { "/music/../etc/a.flac", "/out", "/music", "/out/a_44100_16_1.wav" },
        { "/music/Album/../../a.flac", "/out", "/music", "/out/a_44100_16_1.wav" },
        { "/music/..a/b..flac", "/out", "/music", "/out/..a/b._44100_16_1.wav" },
    };

    const auto suffix = OutputName::makeSuffix (44100, 16, 1);

    for (const auto& c : cases)
    {
        EXPECT_EQ (OutputName::makePath (c.input, suffix, c.outputFolder, c.base), c.output) << c.input << " " << c.outputFolder << " " << c.base;

        // The same by bytes, for a name that is no text (Latin-1 é).
        const auto withByte = [] (std::string text)
        { return text.insert (text.rfind ('/') + 1, "\xe9"); };
        // The byte goes right after the last slash of both strings, so the folders stay as they
        // were and only the file name stops being text.
        const auto input = withByte (c.input), output = withByte (c.output);
        const auto path = [] (const char* text)
        { return FilePath::fromBytes (text); };
        EXPECT_EQ (OutputName::makePath (FilePath::fromBytes (input), suffix, path (c.outputFolder), path (c.base)).getBytes(), output) << c.input;
    }
}

#endif
