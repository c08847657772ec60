#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "OutputFileSystem.h"
#include "ScopedFatImage.h"
#include "TemporaryFolder.h"
#include "TemporaryOutput.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <csignal>
#include <sys/resource.h>
#endif

namespace
{
using Kind = OutputFileSystem::Kind;

class StopAtOnce : public ConversionObserver
{
public:
    bool shouldStop() const override { return true; }
};

/** Makes the output's folders, as a batch into an output folder does. */
class FolderMaker : public ConversionObserver
{
public:
    bool shouldStop() const override { return false; }

    bool prepareOutputFolder (const FilePath& folder) override
    {
        ++asked;
        return folder.toFile().createDirectory().wasOk();
    }

    int asked = 0;
};

/** Outputs go into "stick", a folder the file-system check reports as
    `kind` (as a FAT, exFAT or NTFS stick would be) until the test ends. */
class FileSystemLimitTest : public testing::Test
{
protected:
    FileSystemLimitTest() { registerAudioFormats (formats); }

    ~FileSystemLimitTest() override
    {
        OutputFileSystem::setKindForTests (stickPath(), Kind::other);
        TemporaryOutput::setUnnamedFilesAllowed (true);
    }

    void SetUp() override { ASSERT_TRUE (stick().createDirectory()); }

    juce::File stick() const { return folder.getChildFile ("stick"); }
    FilePath stickPath() const { return FilePath::fromText (stick().getFullPathName()); }

    void reportAs (Kind kind) { OutputFileSystem::setKindForTests (stickPath(), kind); }

    ConversionResult convert (const juce::File& input, const juce::String& outputName, ConversionObserver* observer = nullptr, float rate = 44100.0f, int bits = 16, int channels = 2)
    {
        return convertToWav (formats, input.getFullPathName(), stick().getChildFile (outputName).getFullPathName(), rate, bits, channels, observer);
    }

    juce::File makeInput (int numFrames = 9600)
    {
        const auto file = folder.getChildFile ("in.wav");
        EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::sine (2, numFrames, 1000.0, 48000.0, 0.5f), 48000.0, 16));
        return file;
    }

    /** 8-bit mono at 1 kHz: at 768 kHz, 24 bits and two channels each
        input frame becomes 4,608 output bytes, so that a file of a few
        hundred KiB makes an output of about 4 GiB. */
    juce::File makeSilentInput (int numFrames)
    {
        const auto file = folder.getChildFile ("silence.wav");
        EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::constant (1, numFrames, 0.0f), 1000.0, 8));
        return file;
    }

    juce::StringArray namesOnStick() const
    {
        juce::StringArray names;

        // Hidden ".part" files included.
        for (const auto& entry : juce::RangedDirectoryIterator (stick(), false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        return names;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};

// The header with room for RF64 (80 bytes, no tags) and 4,608 bytes a frame:
// 932,067 frames make 4,294,964,816 bytes, one more 4,294,969,424.
constexpr int framesThatFitFat32 = 932067;
} // namespace

TEST_F (FileSystemLimitTest, ANameTheFileSystemCannotHoldIsRefusedBeforeAnythingIsMade)
{
    const auto input = makeInput();
    juce::StringArray names { "Live: 1999.wav", "what?.wav", "star*.wav", "say \"hi\".wav", "pipe|.wav", "<angle>.wav", "tab\there.wav" };

#if ! JUCE_WINDOWS
    names.add ("back\\slash.wav"); // a separator on Windows
#endif

    for (const auto kind : { Kind::fat, Kind::exfat, Kind::ntfs })
    {
        reportAs (kind);

        // Without unnamed files the hidden file, whose name holds the same
        // characters, would be refused first.
        for (const bool unnamedFiles : { true, false })
        {
            TemporaryOutput::setUnnamedFilesAllowed (unnamedFiles);

            for (const auto& name : names)
            {
                SCOPED_TRACE (juce::String ((int) kind) + (unnamedFiles ? " unnamed " : " named ") + name);
                const auto result = convert (input, name);
                EXPECT_EQ (result.outcome, ConversionOutcome::nameNotAllowedThere);
                EXPECT_EQ (result.file, juce::File());
                EXPECT_EQ (namesOnStick(), juce::StringArray());
            }
        }
    }
}

TEST_F (FileSystemLimitTest, FoldersStillToBeMadeAreHeldToTheSameNames)
{
    struct Case
    {
        Kind kind;
        juce::String subPath;
        bool refused;
    };

    const Case cases[] = {
        { Kind::fat, "Live: 1999/CD1/a.wav", true },
        { Kind::fat, "Live 1999/CD?/a.wav", true },
        { Kind::fat, "Vol./a.wav", true }, // FAT would make it "Vol"
        { Kind::fat, "Vol /a.wav", true },
        { Kind::ntfs, "Live: 1999/a.wav", true },
        { Kind::fat, "Live 1999/CD1/a.wav", false },
    };

    std::vector<Case> all (std::begin (cases), std::end (cases));

#if ! JUCE_WINDOWS
    // Only FAT drops the dot (Windows names never end in one).
    all.push_back ({ Kind::exfat, "Vol./a.wav", false });
#endif

    const auto input = makeInput();

    for (const auto& c : all)
    {
        SCOPED_TRACE (juce::String ((int) c.kind) + " " + c.subPath);
        reportAs (c.kind);
        FolderMaker observer;

        const auto result = convert (input, c.subPath, &observer);

        EXPECT_EQ (result.outcome, c.refused ? ConversionOutcome::nameNotAllowedThere : ConversionOutcome::written);
        EXPECT_EQ (observer.asked, c.refused ? 0 : 1);
        EXPECT_EQ (namesOnStick().isEmpty(), c.refused);
        stick().deleteRecursively();
        ASSERT_TRUE (stick().createDirectory());
    }
}

#if ! JUCE_WINDOWS
TEST_F (FileSystemLimitTest, LinuxFileSystemsTakeTheSameNames)
{
    const auto input = makeInput();

    for (const juce::String name : { "Live: 1999.wav", "what?.wav", "pipe|.wav" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (convert (input, name).outcome, ConversionOutcome::written);
        EXPECT_TRUE (stick().getChildFile (name).existsAsFile());
    }
}
#endif

TEST_F (FileSystemLimitTest, AnOutputOf4GiBIsRefusedOnFatBeforeItsFirstByte)
{
    struct Case
    {
        Kind kind;
        int frames;
        bool refused;
    };

    // Stopped at its first poll, an output not refused is never written
    // out: only whether it was let start is looked at.
    const Case cases[] = {
        { Kind::fat, framesThatFitFat32 + 1, true },
        { Kind::fat, framesThatFitFat32, false },
        { Kind::exfat, framesThatFitFat32 + 1, false },
        { Kind::ntfs, framesThatFitFat32 + 1, false },
        { Kind::other, framesThatFitFat32 + 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.kind) + " " + juce::String (c.frames));
        reportAs (c.kind);
        const auto input = makeSilentInput (c.frames);
        StopAtOnce observer;

        const auto result = convert (input, "big.wav", &observer, 768000.0f, 24, 2);

        EXPECT_EQ (result.outcome, c.refused ? ConversionOutcome::outputTooLargeForFileSystem : ConversionOutcome::stopped);
        EXPECT_EQ (namesOnStick(), juce::StringArray());
    }
}

TEST_F (FileSystemLimitTest, AnOutputThatFitsIsWrittenOnFat)
{
    reportAs (Kind::fat);
    const auto input = makeInput();

    const auto result = convert (input, "small.wav");

    EXPECT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (namesOnStick(), juce::StringArray ("small.wav"));
}

#if ! JUCE_WINDOWS
namespace
{
/** The process may write no file past `bytes` (as on FAT32 at 4 GiB) and
    gets EFBIG, not SIGXFSZ, when it tries: undone when it goes. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limit = previous;
        limit.rlim_cur = bytes;
        applied = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isApplied() const noexcept { return applied; }

private:
    struct rlimit previous
    {
    };
    void (*previousHandler) (int) = SIG_DFL;
    bool applied = false;
};
} // namespace

TEST_F (FileSystemLimitTest, AFileThatOutgrowsItsFileSystemWhileWrittenGetsTheSameReason)
{
    // Two seconds at 44.1 kHz, 16 bits, stereo: about 345 KiB, past the
    // limit in the first buffer written and in the last.
    const auto input = makeInput (96000);

    for (const rlim_t limit : { (rlim_t) 64 << 10, (rlim_t) 340 << 10 })
    {
        for (const bool unnamedFiles : { true, false })
        {
            SCOPED_TRACE (juce::String ((juce::int64) limit) + (unnamedFiles ? " unnamed" : " named"));
            TemporaryOutput::setUnnamedFilesAllowed (unnamedFiles);
            ConversionResult result;

            {
                ScopedFileSizeLimit fileSizeLimit (limit);
                ASSERT_TRUE (fileSizeLimit.isApplied());
                result = convert (input, "out.wav");
            }

            EXPECT_EQ (result.outcome, ConversionOutcome::outputTooLargeForFileSystem);
            EXPECT_EQ (namesOnStick(), juce::StringArray());
        }
    }
}
#endif

#if JUCE_LINUX
namespace
{
/** A real FAT32 file system, where root may mount one. */
class RealFatTest : public testing::Test
{
protected:
    RealFatTest() { registerAudioFormats (formats); }

    void SetUp() override
    {
        if (! fat.isMounted())
            GTEST_SKIP() << "no FAT32 to mount here: " << fat.whyNot();
    }

    juce::File stick() const { return folder.getChildFile ("stick"); }

    ConversionResult convert (const juce::File& input, const juce::String& outputName, ConversionObserver* observer = nullptr, float rate = 44100.0f, int bits = 16, int channels = 2)
    {
        return convertToWav (formats, input.getFullPathName(), stick().getChildFile (outputName).getFullPathName(), rate, bits, channels, observer);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder; // the image and the mount point, unmounted first
    ScopedFatImage fat { folder.getChildFile ("fat32.img"), folder.getChildFile ("stick") };
};
} // namespace

TEST_F (RealFatTest, WhatFatCannotHoldGetsItsOwnReason)
{
    EXPECT_EQ (OutputFileSystem::of (FilePath::fromText (stick().getFullPathName())), Kind::fat);

    const auto input = folder.getChildFile ("in.wav");
    ASSERT_TRUE (TestSignals::writeWav (input, TestSignals::sine (2, 9600, 1000.0, 48000.0, 0.5f), 48000.0, 16));
    const auto silence = folder.getChildFile ("silence.wav");
    ASSERT_TRUE (TestSignals::writeWav (silence, TestSignals::constant (1, framesThatFitFat32 + 1, 0.0f), 1000.0, 8));

    EXPECT_EQ (convert (input, "Live: 1999.wav").outcome, ConversionOutcome::nameNotAllowedThere);
    EXPECT_EQ (convert (input, "Vol./a.wav").outcome, ConversionOutcome::nameNotAllowedThere);
    EXPECT_EQ (convert (silence, "big.wav", nullptr, 768000.0f, 24, 2).outcome, ConversionOutcome::outputTooLargeForFileSystem);
    EXPECT_EQ (convert (input, "Live 1999.wav").outcome, ConversionOutcome::written);

    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (stick(), false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    EXPECT_EQ (names, juce::StringArray ("Live 1999.wav"));
}
#endif
