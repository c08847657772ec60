// How an output gets its name: only complete data, never over another file,
// nothing left when the process dies mid-file (or, on file systems without
// unnamed files, a hidden file that a later batch clears once it is old).
#include "AudioFormats.h"
#include "BatchFaultTest.h"
#include "ConvertToWav.h"
#include "TemporaryOutput.h"

#include <cstdio>
#include <unistd.h>
#include <utime.h>

namespace
{
/** Says so on standard output when the conversion is past its start, then
    holds it there until the process is killed. */
class SignalThenHold : public ConversionObserver
{
public:
    bool shouldStop() const override { return false; }

    void conversionProgress (double fraction) override
    {
        if (fraction <= 0.0)
            return;

        std::fputs ("mid-file\n", stdout);
        std::fflush (stdout);

        for (;;)
            ::pause();
    }
};

/** Restores the default (unnamed files where the file system has them). */
struct ScopedNamedTemporaries
{
    explicit ScopedNamedTemporaries (bool named) { TemporaryOutput::setUnnamedFilesAllowed (! named); }
    ~ScopedNamedTemporaries() { TemporaryOutput::setUnnamedFilesAllowed (true); }
};

void setModificationTime (const juce::File& file, juce::Time when)
{
    const auto seconds = (time_t) (when.toMilliseconds() / 1000);
    const struct utimbuf times
    {
        seconds, seconds
    };
    ASSERT_EQ (::utime (file.getFullPathName().toRawUTF8(), &times), 0);
}

class CommitTest : public BatchFaultTest,
                   public ::testing::WithParamInterface<bool>
{
protected:
    bool named() const { return GetParam(); }

    /** Converts `input` in a child process (this test program, running
        CommitChild) and kills it with SIGKILL once it is writing. */
    void killMidFile (const juce::File& input)
    {
        ::setenv ("SONDREL_HOLD_INPUT", input.getFullPathName().toRawUTF8(), 1);
        ::setenv ("SONDREL_HOLD_OUTPUT", outputPathFor (input.getFullPathName()).toRawUTF8(), 1);
        ::setenv ("SONDREL_HOLD_NAMED", named() ? "1" : "0", 1);

        juce::ChildProcess child;
        const auto started = child.start ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--gtest_filter=CommitChild.*" },
                                          juce::ChildProcess::wantStdOut);
        ::unsetenv ("SONDREL_HOLD_INPUT");
        ASSERT_TRUE (started);

        // A byte at a time: a larger read waits until it is full.
        juce::String said;
        char byte = 0;

        while (! said.contains ("mid-file") && child.readProcessOutput (&byte, 1) == 1)
            said += juce::String::charToString (byte);

        ASSERT_TRUE (child.kill());
        child.waitForProcessToFinish (10000);
        ASSERT_TRUE (said.contains ("mid-file")) << "the child never got into the file: " << said;
    }
};
} // namespace

// The child's side of KilledMidFileLeavesNoOutputAndTheNextBatchConvertsIt;
// it does nothing when run on its own.
TEST (CommitChild, ConvertsAndHoldsMidFile)
{
    const auto input = juce::SystemStats::getEnvironmentVariable ("SONDREL_HOLD_INPUT", {});

    if (input.isEmpty())
        GTEST_SKIP() << "only run as the child of a commit test";

    const ScopedNamedTemporaries mode (juce::SystemStats::getEnvironmentVariable ("SONDREL_HOLD_NAMED", "0") == "1");
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    SignalThenHold observer;
    convertToWav (formats, input, juce::SystemStats::getEnvironmentVariable ("SONDREL_HOLD_OUTPUT", {}), 22050.0f, 16, 1, &observer);
    FAIL() << "the conversion was not held";
}

TEST_P (CommitTest, KilledMidFileLeavesNoOutputAndTheNextBatchConvertsIt)
{
    const ScopedNamedTemporaries mode (named());
    const auto input = writeWav (folder.getChildFile ("take.wav"), 5.0);

    killMidFile (input);

    // With unnamed files nothing at all is left; otherwise only the hidden
    // file, too young to be cleared.
    EXPECT_FALSE (juce::File (outputPathFor (input.getFullPathName())).exists());
    EXPECT_EQ (findTemporaries (folder.get()).size(), named() ? 1 : 0);

    run ({ input.getFullPathName() });

    EXPECT_EQ (owner.getLines(), juce::StringArray (writtenLine (input.getFullPathName())));
    EXPECT_EQ (lengthOf (outputPathFor (input.getFullPathName())), computeOutputFrames (48000 * 5, 48000, 22050));
    EXPECT_EQ (findTemporaries (folder.get()).size(), named() ? 1 : 0);
}

TEST_P (CommitTest, OldTemporaryFilesAreClearedOnlyWhereNamedOnesAreUsed)
{
    const ScopedNamedTemporaries mode (named());
    const auto input = writeWav (folder.getChildFile ("take.wav"), 0.2);
    const auto now = juce::Time::getCurrentTime();

    // A leftover of ours from two days ago, one from an hour ago, and
    // hidden files of others that only look alike.
    const auto old = folder.getChildFile (".take_22050_16_1.wav.00112233aabbccdd.part");
    const auto recent = folder.getChildFile (".take_22050_16_1.wav.0123456789abcdef.part");
    const auto others = { folder.getChildFile (".notes.part"), folder.getChildFile (".x.0123456789ABCDEF.part"), folder.getChildFile ("take.wav.0123456789abcdef.part") };

    for (const auto& file : { old, recent })
        ASSERT_TRUE (file.replaceWithText ("half an output"));
    for (const auto& file : others)
        ASSERT_TRUE (file.replaceWithText ("someone else's"));

    setModificationTime (old, now - juce::RelativeTime::days (2));
    setModificationTime (recent, now - juce::RelativeTime::hours (1));
    for (const auto& file : others)
        setModificationTime (file, now - juce::RelativeTime::days (30));

    // The sweep comes with the batch, whatever becomes of its entries.
    juce::File (outputPathFor (input.getFullPathName())).replaceWithText ("taken");
    run ({ input.getFullPathName() });

    EXPECT_EQ (old.exists(), ! named());
    EXPECT_TRUE (recent.exists());
    for (const auto& file : others)
        EXPECT_TRUE (file.exists()) << file.getFileName();
}

TEST_P (CommitTest, AnOutputIsOnlyEverNamedWhole)
{
    // Mid-file, the output's name does not exist and nothing but the
    // hidden file (if named ones are used) has appeared in the folder.
    const ScopedNamedTemporaries mode (named());
    const auto input = writeWav (folder.getChildFile ("take.wav"), 3.0);
    const juce::File output (outputPathFor (input.getFullPathName()));
    juce::StringArray seenMidFile;
    bool outputSeenMidFile = false;

    owner.onProgress = [&] (int, double fraction)
    {
        if (fraction > 0.0 && fraction < 1.0 && seenMidFile.isEmpty())
        {
            outputSeenMidFile = output.exists();
            seenMidFile = folder.listNames();
        }
    };

    run ({ input.getFullPathName() });

    EXPECT_FALSE (outputSeenMidFile);
    EXPECT_EQ (seenMidFile.size(), named() ? 2 : 1) << seenMidFile.joinIntoString (", ");
    EXPECT_EQ (folder.listNames(), juce::StringArray ("take.wav", output.getFileName()));
    EXPECT_EQ (lengthOf (output.getFullPathName()), computeOutputFrames (48000 * 3, 48000, 22050));
}

INSTANTIATE_TEST_SUITE_P (Temporaries, CommitTest, ::testing::Values (false, true), [] (const auto& info)
                          { return info.param ? "Named" : "Unnamed"; });
