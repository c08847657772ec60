/*
 * Runs the converter as a child process on small generated tones and checks what it leaves behind:
 * exit status, error text, log lines, output files and the JSON lines of the journal. Tests start
 * from a fresh temporary folder, which in all but the signal test is filled by makeFixture, so
 * results never leak from one run into the next. The status tests are tables whose rows go through
 * checkStatus; the journal tests read the file back through readLines and parse. Tests that need a
 * full or read-only disk mount a tmpfs, and are skipped where that is not possible.
 */
#include "ConsoleProcess.h"
#include "ScopedTmpfs.h"
#include "TemporaryFolder.h"
#include "ToneFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <rapidjson/document.h>

#include <set>

namespace
{
/** Two tones and a folder of one, a file cut short of what its header
    declares, an output folder that has the first tone's output, and plain
    files where output folders would have to be made
    (which even root cannot do). */
void makeFixture (const juce::File& dir)
{
    writeTone (dir.getChildFile ("tone.wav"), 0.5);
    writeTone (dir.getChildFile ("second.wav"), 0.3);

    // The whole tone exists only to be halved: its first half, header included, becomes
    // damaged.wav. It is deleted afterwards so that the folder holds only the inputs the tests
    // name.
    const auto whole = writeTone (dir.getChildFile ("whole.wav"), 0.5);
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    dir.getChildFile ("damaged.wav").replaceWithData (bytes.getData(), bytes.getSize() / 2);
    whole.deleteFile();

    // The output for this take belongs in out/album, which is made below as a plain file, so
    // converting album into out has to fail while tone.wav into the same out succeeds.
    writeTone (dir.getChildFile ("album/take.wav"), 0.2);
    dir.getChildFile ("blocker").replaceWithText ("not a folder");
    dir.getChildFile ("done").createDirectory();
    // The content matters: a file with something in it counts as an output that is there already
    // (status 0), while the empty one on the next line counts as one that could not be written
    // (status 3).
    dir.getChildFile ("done/tone_44100_16_1.wav").replaceWithText ("someone else's");
    dir.getChildFile ("done/second_44100_16_1.wav").create(); // what a run stopped while naming it leaves
    dir.getChildFile ("out").createDirectory();
    dir.getChildFile ("out/album").replaceWithText ("not a folder");
}

// Blank lines are dropped, so the size is the number of entries. A file that does not exist reads
// as empty text and gives no lines, which lets a test poll a journal before it has been made.
juce::StringArray readLines (const juce::File& file)
{
    auto lines = juce::StringArray::fromLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

// One row of a status table, filled by position, so the order of the members must match the rows.
// Status 0 means no failure, 1 that an input failed, and 3 that an output could not be written.
struct StatusCase
{
    const char* name;
    juce::StringArray arguments;
    int status;
    int outputsNotWritten; // as standard error counts them
};

// The status comes from wait(), which the caller evaluates before this body runs, so the output
// and errors read here belong to a finished run. The expectations are not fatal, so one bad row
// doesn't keep the later rows from running.
void checkStatus (const StatusCase& c, const ConsoleProcess& process, int status)
{
    EXPECT_EQ (status, c.status) << c.name << "\n"
                                 << process.getOutput() << process.getErrors();

    const auto errors = process.getErrors();

    // The count is matched together with the program's prefix, so an expected 2 is not satisfied
    // by 12. One gives "1 output could not be written", two gives "2 outputs could not be
    // written".
    if (c.outputsNotWritten == 0)
        EXPECT_FALSE (errors.contains ("could not be written")) << c.name << ": " << errors;
    else
        EXPECT_TRUE (errors.contains ("sondrel-convert: " + juce::String (c.outputsNotWritten) + (c.outputsNotWritten == 1 ? " output" : " outputs") + " could not be written\n"))
            << c.name << ": " << errors;
}
} // namespace

TEST (ConsoleExitStatus, SetsAnOutputThatCouldNotBeWrittenApartFromAnInputThatFailed)
{
    // Failed inputs never add to the count: in the last row damaged.wav fails first and album's
    // output second, and the run reports 3 with one output, not 1 and not two outputs.
    const StatusCase cases[] = {
        { "all written", { "-o", "out", "tone.wav", "second.wav" }, 0, 0 },
        { "an output there already", { "-o", "done", "tone.wav" }, 0, 0 },
        { "an unfinished output in the way", { "-o", "done", "tone.wav", "second.wav" }, 3, 1 },
        { "a damaged input", { "-o", "out", "tone.wav", "damaged.wav" }, 1, 0 },
        { "a missing input", { "-o", "out", "nope.wav" }, 1, 0 },
        { "an output folder that cannot be made", { "-o", "out", "album", "tone.wav" }, 3, 1 },
        { "two of them", { "-o", "blocker", "tone.wav", "second.wav" }, 3, 2 },
        { "both: the output's failure decides", { "-o", "out", "damaged.wav", "album", "tone.wav" }, 3, 1 },
    };

    for (const auto& c : cases)
    {
        // Each row needs its own folder, because a tone.wav converted into out by one row would be
        // found there already by the next.
        TemporaryFolder folder;
        makeFixture (folder.get());

        ConsoleProcess process (c.arguments, {}, folder.get());
        checkStatus (c, process, process.wait());
    }
}

TEST (ConsoleExitStatus, AFullOrReadOnlyFileSystemIsAnOutputThatCouldNotBeWritten)
{
    const StatusCase cases[] = {
        { "a read-only file system", { "-o", "readonly", "tone.wav" }, 3, 1 },
        { "a full disk", { "-o", "full", "tone.wav" }, 3, 1 },
        { "a full disk and a damaged input", { "-o", "full", "damaged.wav", "tone.wav" }, 3, 1 },
    };

    for (const auto& c : cases)
    {
        // The mounts are declared after the folder and so are destroyed before it, which must stay
        // that way: they sit inside it.
        TemporaryFolder folder;
        makeFixture (folder.get());

        // The tone's output is 44 KB: more than the full one holds.
        ScopedTmpfs readOnly (folder.getChildFile ("readonly"), "size=1m", MS_RDONLY);
        // Half a second at 44100 Hz is 22050 frames, or 44100 bytes at 16 bits and one channel,
        // against the 16384 bytes available here.
        ScopedTmpfs full (folder.getChildFile ("full"), "size=16k");
        if (! readOnly.isMounted() || ! full.isMounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

        ConsoleProcess process (c.arguments, {}, folder.get());
        checkStatus (c, process, process.wait());
        // A partly written file must not stay behind when space runs out. In the read-only row
        // nothing is sent to this mount, so it is empty anyway.
        EXPECT_EQ (folder.getChildFile ("full").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.name << ": nothing left of the output";
    }
}

namespace
{
// Parse copies the strings into the document, so the result stays valid after the line is gone.
// Text that is not JSON shows up as HasParseError, to be checked before members are looked up.
rapidjson::Document parse (const juce::String& line)
{
    rapidjson::Document json;
    json.Parse (line.toRawUTF8());
    return json;
}
} // namespace

TEST (ConsoleJournal, GetsTheJsonObjectOfEachEntryAppendedToWhatIsThere)
{
    TemporaryFolder folder;
    makeFixture (folder.get());
    const auto journal = folder.getChildFile ("runs/journal.jsonl");
    journal.getParentDirectory().createDirectory();

    // Written (then there already), damaged, missing, and an output that
    // cannot be written.
    const juce::StringArray entries { "tone.wav", "damaged.wav", "nope.wav", "album" };

    // A journal that is not there yet is made; a second run appends to it.
    std::vector<juce::StringArray> printed;
    for (int run = 0; run < 2; ++run)
    {
        juce::StringArray arguments { "--json", "--journal", journal.getFullPathName(), "-o", "out" };
        arguments.addArray (entries);
        ConsoleProcess process (arguments, {}, folder.get());
        process.wait();

        auto lines = juce::StringArray::fromLines (process.getOutput().trimEnd());
        // Fatal, because the comparisons below index the journal by whole runs of entries.size()
        // lines.
        ASSERT_EQ (lines.size(), entries.size()) << process.getOutput() << process.getErrors();
        printed.push_back (lines);
    }

    const auto journalled = readLines (journal);
    ASSERT_EQ (journalled.size(), 2 * entries.size()) << journal.loadFileAsString();

    // Each run's lines are the objects it printed, in whatever order its
    // entries ended.
    for (size_t run = 0; run < printed.size(); ++run)
    {
        juce::StringArray ofThisRun;
        for (int i = 0; i < entries.size(); ++i)
            ofThisRun.add (journalled[(int) run * entries.size() + i]);

        // Multisets ignore the order but still count repeated lines, which a plain set would
        // merge.
        EXPECT_EQ (std::multiset<juce::String> (ofThisRun.begin(), ofThisRun.end()), std::multiset<juce::String> (printed[run].begin(), printed[run].end())) << run;

        for (const auto& line : ofThisRun)
            EXPECT_FALSE (parse (line).HasParseError()) << line;
    }

    std::multiset<std::string> outcomes;
    for (const auto& line : journalled)
        outcomes.insert (parse (line)["outcome"].GetString());

    // Eight outcomes for two runs of four entries: tone.wav is written once and then exists, and
    // the other three fail both times, giving six.
    EXPECT_EQ (outcomes, (std::multiset<std::string> { "written", "exists", "not-converted", "not-converted", "not-converted", "not-converted", "not-converted", "not-converted" }));
}

TEST (ConsoleJournal, IsWrittenWithoutJsonOnStandardOutputAndNeverTruncated)
{
    TemporaryFolder folder;
    makeFixture (folder.get());
    const auto journal = folder.getChildFile ("journal.jsonl");
    // The seeded line ends in a line break, so the appended object starts on a line of its own.
    journal.replaceWithText ("{\"from\":\"another run\"}\n");

    ConsoleProcess process ({ "--journal", "journal.jsonl", "tone.wav" }, {}, folder.get());
    EXPECT_EQ (process.wait(), 0) << process.getErrors();
    EXPECT_EQ (process.getOutputLines(), juce::StringArray ("{dir}/tone.wav    =>    {dir}/tone_44100_16_1.wav"));

    const auto lines = readLines (journal);
    ASSERT_EQ (lines.size(), 2) << journal.loadFileAsString();
    EXPECT_EQ (lines[0], "{\"from\":\"another run\"}");
    const auto json = parse (lines[1]);
    ASSERT_FALSE (json.HasParseError()) << lines[1];
    EXPECT_STREQ (json["outcome"].GetString(), "written");
    // 0.5 seconds of tone at 44100 Hz.
    EXPECT_EQ (json["frames"].GetInt64(), 22050);
}

TEST (ConsoleJournal, AJournalThatCannotBeOpenedStopsTheRunBeforeItConverts)
{
    TemporaryFolder folder;
    makeFixture (folder.get());

    // blocker is a plain file, so no path beneath it can be opened. Without -o the output would
    // land beside tone.wav, which is where the last check looks for it.
    ConsoleProcess process ({ "--journal", "blocker/journal.jsonl", "tone.wav" }, {}, folder.get());
    EXPECT_EQ (process.wait(), 3);
    EXPECT_TRUE (process.getErrors().startsWith ("sondrel-convert: the journal could not be opened: ")) << process.getErrors();
    EXPECT_TRUE (process.getOutput().isEmpty());
    EXPECT_FALSE (folder.getChildFile ("tone_44100_16_1.wav").exists());
}

TEST (ConsoleJournal, AJournalOnAFullDiskIsAnOutputThatCouldNotBeWritten)
{
    TemporaryFolder folder;
    makeFixture (folder.get());
    ScopedTmpfs full (folder.getChildFile ("full"), "size=16k");
    if (! full.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    // Filled up: the journal can be made, not written to.
    {
        // The bound of 64 blocks of 4096 bytes is 256 KB, far more than the 16 KB there is. The
        // flush pushes each block out of the stream's buffer, and the inner scope closes the file
        // before the converter starts; the filler itself stays and keeps the space taken.
        juce::FileOutputStream filler (folder.getChildFile ("full/filler"));
        const std::vector<char> block (4096, 'x');
        for (int i = 0; i < 64 && filler.write (block.data(), block.size()); ++i)
            filler.flush();
    }

    ConsoleProcess process ({ "--journal", "full/journal.jsonl", "-o", "out", "tone.wav" }, {}, folder.get());
    EXPECT_EQ (process.wait(), 3);
    EXPECT_TRUE (process.getErrors().contains ("sondrel-convert: the journal could not be written to")) << process.getErrors();
    // The tone goes to out, which is not on the full disk, so the conversion still completes and
    // is logged; only the journal's failure makes the status 3.
    EXPECT_EQ (process.getOutputLines(), juce::StringArray ("{dir}/tone.wav    =>    {dir}/out/tone_44100_16_1.wav"));
}

TEST (ConsoleJournal, HoldsTheEntriesThatEndedBeforeASignal)
{
    TemporaryFolder folder;
    writeTone (folder.getChildFile ("a.wav"), 3.0);
    writeTone (folder.getChildFile ("b.wav"), 3.0);
    const auto journal = folder.getChildFile ("journal.jsonl");
    // Kept apart from the folder being converted, and declared before the process so that it
    // outlives it.
    TemporaryFolder listener;
    ASSERT_TRUE (listener.getChildFile ("hold").replaceWithText ("/a.wav"));
    const auto marker = listener.getChildFile ("held");

    // Of the two files converted at once, the first waits for the signal;
    // the second ends meanwhile, and its line must be in the journal while
    // the run still goes on (the log waits for the first).
    juce::StringPairArray environment;
    environment.set ("SONDREL_TEST_LISTENER", listener.get().getFullPathName());
    ConsoleProcess process ({ "-j", "2", "--journal", journal.getFullPathName(), "a.wav", "b.wav" }, {}, folder.get(), environment);

    // Both conditions must hold before the signal: a.wav is being held and a journal line has
    // arrived. Polling every 5 ms, the loop gives up after about a minute of sleeping, and the
    // size check below then reports the missing line.
    for (int waited = 0; (! marker.exists() || readLines (journal).isEmpty()) && waited < 60000; waited += 5)
        juce::Thread::sleep (5);
    marker.deleteFile();

    const auto beforeSignal = readLines (journal);
    ASSERT_EQ (beforeSignal.size(), 1) << "the other file's line never came";
    const auto ended = parse (beforeSignal[0]);
    ASSERT_FALSE (ended.HasParseError()) << beforeSignal[0];
    EXPECT_EQ (juce::String (ended["input"].GetString()), folder.getChildFile ("b.wav").getFullPathName());
    EXPECT_STREQ (ended["outcome"].GetString(), "written");
    EXPECT_TRUE (juce::File (ended["output"].GetString()).existsAsFile());

    process.signal (SIGTERM);
    // 128 plus 15, the number of SIGTERM.
    EXPECT_EQ (process.wait(), 143);

    // The one stopped gets its line too, after the one that ended; the
    // log has both, in input order.
    const auto lines = readLines (journal);
    ASSERT_EQ (lines.size(), 2) << journal.loadFileAsString();
    // The earlier line must be unchanged, and b.wav stays ahead of a.wav here although the log
    // lists them the other way round.
    EXPECT_EQ (lines[0], beforeSignal[0]);
    const auto stopped = parse (lines[1]);
    EXPECT_EQ (juce::String (stopped["input"].GetString()), folder.getChildFile ("a.wav").getFullPathName());
    EXPECT_STREQ (stopped["outcome"].GetString(), "stopped");
    EXPECT_EQ (process.getOutputLines(), juce::StringArray ("{dir}/a.wav    stopped, nothing written", "{dir}/b.wav    =>    {dir}/b_44100_16_1.wav"));
}
