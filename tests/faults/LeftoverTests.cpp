// What is at an output's name when an output is named, and what a run killed
// at each step of the naming leaves there: never a file that a later run
// takes for a finished output.
#include "AudioFormats.h"
#include "BatchFaultTest.h"
#include "ConvertToWav.h"
#include "TemporaryOutput.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <utime.h>

namespace
{
// The tests compare whole log lines built from this text, so it must match the wording the batch
// reports for an empty file that is too young to make way.
constexpr const char* unfinishedReason = "not converted: an unfinished (empty) output is in its place";

/** The ways a file system may have of naming a file without replacing
    another, from all of them to none (FAT without links, where the name is
    claimed first). */
enum class FileSystem
{
    // Crosses to the child process as its number, so both sides must agree on the order of these
    // values; they do because the child is this same program.
    everything,
    noUnnamedFiles,
    onlyHardLinks,
    claimOnly
};

/** Makes TemporaryOutput behave as on `fileSystem`; restores the defaults. */
struct ScopedFileSystem
{
    // Each way that is missing is switched off separately: onlyHardLinks allows neither unnamed
    // files nor renaming without replacing but keeps links, while claimOnly turns all three off.
    explicit ScopedFileSystem (FileSystem fileSystem)
    {
        TemporaryOutput::setUnnamedFilesAllowed (fileSystem == FileSystem::everything);
        TemporaryOutput::setRenameWithoutReplacingAllowed (fileSystem == FileSystem::everything || fileSystem == FileSystem::noUnnamedFiles);
        TemporaryOutput::setHardLinksAllowed (fileSystem != FileSystem::claimOnly);
    }

    // The switches belong to the whole process, so without this a later test would run on the
    // previous one's file system. The step hook is cleared here too, although the constructor sets
    // none: tests install it after making this object and rely on its scope to remove it.
    ~ScopedFileSystem()
    {
        TemporaryOutput::setUnnamedFilesAllowed (true);
        TemporaryOutput::setRenameWithoutReplacingAllowed (true);
        TemporaryOutput::setHardLinksAllowed (true);
        TemporaryOutput::setStepHook (nullptr);
    }
};

const char* nameOf (FileSystem fileSystem)
{
    switch (fileSystem)
    {
        case FileSystem::everything:
            return "Everything";
        case FileSystem::noUnnamedFiles:
            return "NoUnnamedFiles";
        case FileSystem::onlyHardLinks:
            return "OnlyHardLinks";
        case FileSystem::claimOnly:
            return "ClaimOnly";
    }

    // Reached only by a value outside the enum, since each enumerator returns above.
    return "";
}

/** Dates a file `age` ago (ahead, for a negative age). */
void setAge (const juce::File& file, juce::RelativeTime age)
{
    // utime counts whole seconds, hence the division. An age of minus one day is subtracted like
    // any other and so gives a date of tomorrow.
    const auto seconds = (time_t) ((juce::Time::getCurrentTime() - age).toMilliseconds() / 1000);
    const struct utimbuf times
    {
        seconds, seconds
    };
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
    // on.
    ASSERT_EQ (::utime (file.getFullPathName().toRawUTF8(), &times), 0) << file.getFullPathName();
}

// The step at which the child kills itself; a hook cannot capture.
TemporaryOutput::Step killStep {};

void killAtStep (TemporaryOutput::Step step)
{
    // SIGKILL cannot be caught, so no destructor or other cleanup runs and the folder stays
    // exactly as it was at this step. Other steps pass through untouched.
    if (step == killStep)
        ::raise (SIGKILL);
}

// Old enough for an empty leftover to be replaced, where an hour is not. It is initialised at run
// time, so it has to stay above the table of cases that copies it.
const auto twoDays = juce::RelativeTime::days (2);
} // namespace

// The child's side of LeftoverTest.KilledAtEachStep; it does nothing when
// run on its own.
TEST (CommitChild, ConvertsAndIsKilledAtStep)
{
    // The variable is set only around the start of the child, so in an ordinary run of the whole
    // program it is empty and the test skips.
    const auto input = juce::SystemStats::getEnvironmentVariable ("SONDREL_KILL_INPUT", {});

    if (input.isEmpty())
        GTEST_SKIP() << "only run as the child of a leftover test";

    const ScopedFileSystem fileSystem ((FileSystem) juce::SystemStats::getEnvironmentVariable ("SONDREL_KILL_FILE_SYSTEM", {}).getIntValue());
    // Set before the hook is installed, because the hook compares each step with it.
    killStep = (TemporaryOutput::Step) juce::SystemStats::getEnvironmentVariable ("SONDREL_KILL_STEP", {}).getIntValue();
    TemporaryOutput::setStepHook (killAtStep);

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    // Flushed at once: text still in the stdio buffer would be lost with the kill, and the parent
    // would conclude that the conversion never began.
    std::fputs ("converting\n", stdout);
    std::fflush (stdout);
    convertToWav (formats, input, juce::SystemStats::getEnvironmentVariable ("SONDREL_KILL_OUTPUT", {}), 22050.0f, 16, 1, nullptr);
    // Printed only if the chosen step was never reached; the parent takes this word as a failure.
    std::fputs ("returned\n", stdout);
    std::fflush (stdout);
}

namespace
{
class LeftoverTest : public BatchFaultTest
{
protected:
    /** Converts `input` in a child process (this test program, running
        CommitChild.ConvertsAndIsKilledAtStep), which kills itself at `step`. */
    void convertKilledAt (const juce::File& input, FileSystem fileSystem, TemporaryOutput::Step step)
    {
        ::setenv ("SONDREL_KILL_INPUT", input.getFullPathName().toRawUTF8(), 1);
        ::setenv ("SONDREL_KILL_OUTPUT", outputPathFor (input.getFullPathName()).toRawUTF8(), 1);
        ::setenv ("SONDREL_KILL_FILE_SYSTEM", std::to_string ((int) fileSystem).c_str(), 1);
        ::setenv ("SONDREL_KILL_STEP", std::to_string ((int) step).c_str(), 1);

        // The child inherits the variables set above. Removing the input's variable again is
        // enough to make the child's test skip in this process.
        juce::ChildProcess child;
        // The filter gives the full test name, so that the other CommitChild test, which holds
        // until it is killed from outside, is not selected.
        const auto started = child.start ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--gtest_filter=CommitChild.ConvertsAndIsKilledAtStep" },
                                          juce::ChildProcess::wantStdOut);
        ::unsetenv ("SONDREL_KILL_INPUT");
        ASSERT_TRUE (started);

        // Reads until the child's output closes, which its death brings about, so the parent needs
        // no signal of its own.
        const auto said = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        // The two words together show that the child got as far as converting and did not come
        // back from it; a skipped or misnamed child test fails here.
        ASSERT_TRUE (said.contains ("converting")) << said;
        ASSERT_FALSE (said.contains ("returned")) << "the child was never killed";
    }

    // Assumes input at 48000 frames a second: half a second is 24000 frames before the conversion
    // to 22050.
    juce::int64 expectedFrames (double seconds) const { return computeOutputFrames ((juce::int64) (48000 * seconds), 48000, 22050); }

    // A test may run several batches, and only the outcome of the latest is of interest.
    juce::String lastLine() const { return owner.getLines().strings.getLast(); }
};

class LeftoverKillTest : public LeftoverTest,
                         public ::testing::WithParamInterface<int>
{
};

enum class LeftAtName
{
    nothing,
    emptyFile,
    wholeOutput
};

struct KillCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    FileSystem fileSystem;
    bool leftoverAtName; // an empty file from two days ago is at the output's name before the run
    // Has to be a step this file system really passes through, or the child returns and the case
    // fails.
    TemporaryOutput::Step step;
    LeftAtName left;
};

// A claim puts an empty file at the name before the data, so a kill there leaves it empty. A link
// gives the name to a finished hidden file, so the output is whole at once. After a leftover is
// moved aside, the name is free until the next step.
const KillCase killCases[] = {
    { "ClaimedName", FileSystem::claimOnly, false, TemporaryOutput::Step::claimed, LeftAtName::emptyFile },
    { "LinkedBesideTheHiddenName", FileSystem::onlyHardLinks, false, TemporaryOutput::Step::linked, LeftAtName::wholeOutput },
    { "LeftoverMovedAside", FileSystem::claimOnly, true, TemporaryOutput::Step::movedAside, LeftAtName::nothing },
    { "ClaimedAfterTheLeftoverWent", FileSystem::claimOnly, true, TemporaryOutput::Step::claimed, LeftAtName::emptyFile },
    { "LeftoverMovedAsideBeforeALink", FileSystem::onlyHardLinks, true, TemporaryOutput::Step::movedAside, LeftAtName::nothing },
};
} // namespace

TEST_P (LeftoverKillTest, KilledAtEachStep)
{
    const auto& kill = killCases[GetParam()];
    // Applies to the batches run in this process; the child sets up the same file system for
    // itself from its environment.
    const ScopedFileSystem fileSystem (kill.fileSystem);
    const auto input = writeWav (folder.getChildFile ("take.wav"), 0.5);
    const juce::File output (outputPathFor (input.getFullPathName()));

    if (kill.leftoverAtName)
    {
        ASSERT_TRUE (output.create().wasOk());
        setAge (output, twoDays);
    }

    convertKilledAt (input, kill.fileSystem, kill.step);

    // The name holds nothing, an empty file or the whole output: never a
    // part of one.
    switch (kill.left)
    {
        case LeftAtName::nothing:
            EXPECT_FALSE (output.exists());
            break;
        case LeftAtName::emptyFile:
            EXPECT_TRUE (output.existsAsFile());
            EXPECT_EQ (output.getSize(), 0);
            break;
        case LeftAtName::wholeOutput:
            EXPECT_EQ (lengthOf (output.getFullPathName()), expectedFrames (0.5));
            break;
    }

    // The next run takes only the whole output for one; the empty file is
    // too young to be anything but another run's claim as far as it knows.
    run ({ input.getFullPathName() });

    // The second run converts where the name is free, refuses where it finds the fresh empty file,
    // and leaves a whole output alone.
    switch (kill.left)
    {
        case LeftAtName::nothing:
            EXPECT_EQ (lastLine(), writtenLine (input.getFullPathName()));
            break;
        case LeftAtName::emptyFile:
            EXPECT_EQ (lastLine(), failedLine (input.getFullPathName(), unfinishedReason));
            EXPECT_EQ (output.getSize(), 0);
            break;
        case LeftAtName::wholeOutput:
            EXPECT_EQ (lastLine(), existsLine (input.getFullPathName()));
            break;
    }

    // A day on, a run clears what is left of ours and ends with the whole
    // output, whatever the instant of the kill.
    for (const auto& name : folder.listNames())
        if (name != input.getFileName())
            setAge (folder.getChildFile (name), twoDays);

    // The loop above aged the output as well as the hidden files, so an empty claim now counts as
    // an old leftover and can be replaced.
    run ({ input.getFullPathName() });

    // Which line comes depends on the second run. If the kill left nothing, that run wrote the
    // output and this one finds it; if it left an empty file, that run refused and this one
    // writes.
    EXPECT_TRUE (lastLine() == writtenLine (input.getFullPathName()) || lastLine() == existsLine (input.getFullPathName())) << lastLine();
    EXPECT_EQ (lengthOf (output.getFullPathName()), expectedFrames (0.5));
    // The listing includes hidden files, so equality also shows that no temporary file survived.
    EXPECT_EQ (folder.listNames(), juce::StringArray (input.getFileName(), output.getFileName()));
}

// The end of the range is exclusive: five cases give indices 0 to 4, and a new row in the table is
// picked up by itself.
INSTANTIATE_TEST_SUITE_P (Steps, LeftoverKillTest, ::testing::Range (0, (int) std::size (killCases)), [] (const auto& info)
                          { return std::string (killCases[info.param].name); });

namespace
{
class AtTheNameTest : public LeftoverTest,
                      public ::testing::WithParamInterface<std::tuple<FileSystem, bool>>
{
protected:
    FileSystem fileSystem() const { return std::get<0> (GetParam()); }
    bool appearsMidFile() const { return std::get<1> (GetParam()); }
};

enum class Thing
{
    emptyFile,
    oneByte,
    linkToEmptyFile,
    emptyFolder
};

enum class Expected
{
    replaced,
    unfinished,
    exists
};

struct AtTheNameCase
{
    const char* what;
    Thing thing;
    juce::RelativeTime age;
    Expected expected;
};

// Only a regular file that is both empty and old is replaced. Age does not matter once there is
// content, a link or a folder, and a date in the future counts as young.
const AtTheNameCase atTheNameCases[] = {
    { "an empty file from two days ago", Thing::emptyFile, twoDays, Expected::replaced },
    { "an empty file from an hour ago", Thing::emptyFile, juce::RelativeTime::hours (1), Expected::unfinished },
    { "an empty file dated tomorrow", Thing::emptyFile, juce::RelativeTime::days (-1), Expected::unfinished },
    { "a byte from two days ago", Thing::oneByte, twoDays, Expected::exists },
    { "a link to an empty file from two days ago", Thing::linkToEmptyFile, twoDays, Expected::exists },
    { "an empty folder from two days ago", Thing::emptyFolder, twoDays, Expected::exists },
};

void put (const AtTheNameCase& atName, const juce::File& output, const juce::File& elsewhere)
{
    switch (atName.thing)
    {
        case Thing::emptyFile:
            ASSERT_TRUE (output.create().wasOk());
            break;
        case Thing::oneByte:
            ASSERT_TRUE (output.replaceWithText ("x"));
            break;
        // The target is dated before the link exists, and the early return skips the dating below,
        // which would go through the link. The link is made at the output's name and points to the
        // file elsewhere.
        case Thing::linkToEmptyFile:
            ASSERT_TRUE (elsewhere.create().wasOk());
            setAge (elsewhere, atName.age);
            ASSERT_TRUE (elsewhere.createSymbolicLink (output, false));
            return;
        case Thing::emptyFolder:
            ASSERT_TRUE (output.createDirectory().wasOk());
            break;
    }

    setAge (output, atName.age);
}
} // namespace

TEST_P (AtTheNameTest, OnlyAnOldEmptyFileMakesWay)
{
    const ScopedFileSystem scoped (fileSystem());
    const TemporaryFolder elsewhere;
    int index = 0;

    for (const auto& atName : atTheNameCases)
    {
        SCOPED_TRACE (atName.what);
        // Each case gets its own folder, so nothing left by one can affect the next. The index is
        // raised here, so case 0 uses folder 0 and link target 1.
        const auto caseFolder = folder.getChildFile (juce::String (index++));
        const auto input = writeWav (caseFolder.getChildFile ("take.wav"), 1.0);
        const juce::File output (outputPathFor (input.getFullPathName()));
        const auto linkTarget = elsewhere.getChildFile (juce::String (index));
        bool placed = false;

        // The callback holds references to this round's variables and is therefore removed right
        // after the run. Progress is reported repeatedly, and the flag makes sure the thing is
        // placed once.
        if (appearsMidFile())
        {
            // After the run looked, before the output is named.
            owner.onProgress = [&] (int, double fraction)
            {
                if (fraction > 0.0 && fraction < 1.0 && ! placed)
                {
                    put (atName, output, linkTarget);
                    placed = true;
                }
            };
        }
        else
        {
            put (atName, output, linkTarget);
            placed = true;
        }

        run ({ input.getFullPathName() });
        owner.onProgress = nullptr;
        // Fails if no progress strictly between 0 and 1 was reported, since the case would then
        // have tested an empty place.
        ASSERT_TRUE (placed);

        switch (atName.expected)
        {
            case Expected::replaced:
                EXPECT_EQ (lastLine(), writtenLine (input.getFullPathName()));
                EXPECT_EQ (lengthOf (output.getFullPathName()), expectedFrames (1.0));
                break;
            case Expected::unfinished:
                EXPECT_EQ (lastLine(), failedLine (input.getFullPathName(), unfinishedReason));
                EXPECT_EQ (output.getSize(), 0);
                break;
            case Expected::exists:
                EXPECT_EQ (lastLine(), existsLine (input.getFullPathName()));
                // Whatever was there must still be there: the link, the folder or the single byte.
                EXPECT_TRUE (output.isSymbolicLink() || output.isDirectory() || output.loadFileAsString() == "x");
                break;
        }

        // Nothing of ours is left beside it: no hidden file, no empty file
        // moved aside.
        EXPECT_EQ (caseFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
        // The count above is two for the input and whatever is at the output's name; hidden files
        // are looked for separately here.
        EXPECT_EQ (findTemporaries (caseFolder), juce::StringArray());

        // Neither the link nor the empty file it points to may be taken for a leftover.
        if (atName.thing == Thing::linkToEmptyFile)
            EXPECT_TRUE (linkTarget.existsAsFile());
    }
}

// Four file systems, each with the thing there before the run or appearing during it, make eight
// tests of six cases.
INSTANTIATE_TEST_SUITE_P (FileSystems, AtTheNameTest, ::testing::Combine (::testing::Values (FileSystem::everything, FileSystem::noUnnamedFiles, FileSystem::onlyHardLinks, FileSystem::claimOnly), ::testing::Bool()), [] (const auto& info)
                          { return std::string (nameOf (std::get<0> (info.param))) + (std::get<1> (info.param) ? "MidFile" : "Before"); });

namespace
{
// What the race test puts in place of the leftover it moved aside, as if
// another run had got there between the look at the name and the move.
enum class Arrival
{
    wholeOutput,
    // Still empty, but dated now, so it looks like the claim of a run in progress.
    freshClaim
};

// The hook is a plain function and cannot capture, so the test passes its choice and folder
// through these two variables, set before the batch starts.
Arrival arrival {};
juce::File raceFolder;

void arriveInTheMeantime (TemporaryOutput::Step step)
{
    if (step != TemporaryOutput::Step::movedAside)
        return;

    // The leftover is the empty one of the hidden files.
    for (const auto& entry : juce::RangedDirectoryIterator (raceFolder, false, ".*.part", juce::File::findFiles))
    {
        // A hidden file that already holds converted data is not empty, so its size tells it from
        // the leftover.
        if (entry.getFileSize() != 0)
            continue;

        // The moved file itself is altered, which looks the same as if the other run's file had
        // been at the name when the move took it.
        if (arrival == Arrival::wholeOutput)
            entry.getFile().replaceWithText ("another run's output");
        else
            entry.getFile().setLastModificationTime (juce::Time::getCurrentTime());
    }
}

class LeftoverRaceTest : public LeftoverTest,
                         public ::testing::WithParamInterface<std::tuple<FileSystem, Arrival>>
{
};
} // namespace

TEST_P (LeftoverRaceTest, WhatArrivedWhileTheLeftoverWasMovedGoesBack)
{
    const ScopedFileSystem fileSystem (std::get<0> (GetParam()));
    arrival = std::get<1> (GetParam());
    raceFolder = folder.get();
    TemporaryOutput::setStepHook (arriveInTheMeantime);

    const auto input = writeWav (folder.getChildFile ("take.wav"), 0.3);
    const juce::File output (outputPathFor (input.getFullPathName()));
    ASSERT_TRUE (output.create().wasOk());
    setAge (output, twoDays);

    run ({ input.getFullPathName() });

    // In both cases the moved file is back at the output's name and the batch reports it as if it
    // had found it there: as existing if it has content, as unfinished if it is empty and fresh.
    if (arrival == Arrival::wholeOutput)
    {
        EXPECT_EQ (lastLine(), existsLine (input.getFullPathName()));
        EXPECT_EQ (output.loadFileAsString(), "another run's output");
    }
    else
    {
        EXPECT_EQ (lastLine(), failedLine (input.getFullPathName(), unfinishedReason));
        EXPECT_EQ (output.getSize(), 0);
    }

    // Shows that the run's own converted data is gone too, not only that the moved file went back.
    EXPECT_EQ (folder.listNames(), juce::StringArray (input.getFileName(), output.getFileName()));
}

// The two extremes are enough here: every way of naming available, or only the claim.
INSTANTIATE_TEST_SUITE_P (FileSystems, LeftoverRaceTest, ::testing::Combine (::testing::Values (FileSystem::everything, FileSystem::claimOnly), ::testing::Values (Arrival::wholeOutput, Arrival::freshClaim)), [] (const auto& info)
                          { return std::string (nameOf (std::get<0> (info.param))) + (std::get<1> (info.param) == Arrival::wholeOutput ? "WholeOutput" : "FreshClaim"); });
