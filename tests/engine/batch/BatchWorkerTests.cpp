/*
 * Runs whole batches on real files in a temporary folder and compares the log, tally, run states
 * and files left behind with exact expectations. A test fills inputFiles, and where needed
 * inputBaseFolders, outputFolder and filesAtOnce, then calls runBatch, which returns when the
 * batch has ended, or startThread for a background run. Afterwards it reads what the
 * RecordingOwner gathered. A batch empties its input lists, so each run sets them anew, while the
 * other settings stay until changed. Output names carry the target as a suffix: _22050_16_1 is the
 * fixture's rate, bits and channels.
 */
#include "AudioFormats.h"
#include "BatchRun.h"
#include "ConvertToWav.h"
#include "EntryCheck.h"
#include "HID_Write_Thread.h"
#include "InputPaths.h"
#include "LogLine.h"
#include "PathCalls.h"
#include "RecordingOwner.h"
#include "RunState.h"
#include "ScopedTmpfs.h"
#include "TemporaryFolder.h"

#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#if ! JUCE_WINDOWS
#include <cstdlib>
#include <unistd.h>
#endif

namespace
{
/** A 16-bit WAV of a quiet sine, `seconds` long at `rate`, stereo unless
    told. */
juce::File writeWav (const juce::File& file, double rate, double seconds, int channels = 2)
{
    juce::WavAudioFormat wav;
    file.getParentDirectory().createDirectory();
    // The writer takes over the stream and deletes it, hence the release.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) channels, 16, {}, 0));

    // 44100 Hz for 0.1 s gives 4410 frames; tests that compare sizes count on this.
    const auto frames = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, 0.25f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / (float) rate));

    // The data is complete only once the writer is destroyed on return: its destructor finishes
    // the header and closes the file, so callers get a file that can be read at once.
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

// GoogleTest builds this anew for each TEST_F, so no file, log line or setting passes from one
// test to the next.
class BatchWorkerTest : public ::testing::Test
{
protected:
    BatchWorkerTest()
    {
        // Results go through this pointer. Tests that run several batches point it at a recorder
        // for each, so that every log can be compared on its own.
        worker.owner = &owner;
        worker.sampleRate = 22050;
        worker.bitsPerSample = 16;
        worker.numChannels = 1;
    }

    HID_Write_Thread worker;
    RecordingOwner owner;
    TemporaryFolder folder;
};
} // namespace

TEST_F (BatchWorkerTest, EmptyBatchPostsFinishedAndSaysSo)
{
    worker.runBatch();
    // The summary was the only line logged, and the recorder's setTally moved it out of the lines.
    EXPECT_TRUE (owner.getLines().isEmpty());
    EXPECT_EQ (owner.getSummary(), "nothing to convert");
    EXPECT_EQ (owner.getTallyCount(), 1);
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });
}

TEST_F (BatchWorkerTest, EntriesAreCheckedDedupedAndReportedInOrder)
{
    const auto song = writeWav (folder.getChildFile ("song.wav"), 44100, 0.1);
    const auto upperSong = writeWav (folder.getChildFile ("Song.wav"), 44100, 0.1);
    const auto existing = folder.getChildFile ("taken_22050_16_1.wav");
    writeWav (folder.getChildFile ("taken.wav"), 44100, 0.1);
    existing.replaceWithText ("someone else's file");
    const auto missing = folder.getChildFile ("missing.flac");
    const auto emptyFolder = folder.getChildFile ("empty");
    ASSERT_TRUE (emptyFolder.createDirectory());

    // Eight entries, seven lines: the second song is the same path as the first and is dropped
    // without a line, while the refused entries each keep theirs.
    worker.inputFiles.addArray ({ song.getFullPathName(), "", song.getFullPathName(), upperSong.getFullPathName(), folder.getChildFile ("taken.wav").getFullPathName(), missing.getFullPathName(), "relative/path.wav", emptyFolder.getFullPathName() });
    worker.runBatch();

    const auto out = [this] (const char* name)
    { return folder.getChildFile (name).getFullPathName(); };

    // Names differ only in case: two files on this file system. An empty
    // entry is refused, never taken for the working folder.
    juce::StringArray expected {
        song.getFullPathName() + "    =>    " + out ("song_22050_16_1.wav"),
        "    not converted: the entry is empty or holds a NUL byte",
        upperSong.getFullPathName() + "    =>    " + out ("Song_22050_16_1.wav"),
        out ("taken.wav") + "    =>    " + existing.getFullPathName() + "    exists not convert",
        missing.getFullPathName() + "    not converted: there is no such file",
        "relative/path.wav    not converted: not a full path",
        // A folder reaches the worker only when nothing in it was found.
        emptyFolder.getFullPathName() + "    not converted: no audio files in this folder",
    };
#if JUCE_WINDOWS
    // There they may be one file: the second name finds the first's output.
    expected.set (2, upperSong.getFullPathName() + "    =>    " + out ("Song_22050_16_1.wav") + "    exists not convert");
#endif
    EXPECT_EQ (owner.getLines(), expected);
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });
    // The total counts what is left after repeats are dropped: 7, not the 8 given.
    EXPECT_EQ (owner.lastTotal.load(), expected.size());

    // Each line says what kind of result it is, for the log to set
    // failures apart; the summary comes last.
    using Kind = LogLine::Kind;
    std::vector<Kind> kinds { Kind::written, Kind::failed, Kind::written, Kind::unchanged, Kind::failed, Kind::failed, Kind::failed, Kind::summary };
#if JUCE_WINDOWS
    kinds[2] = Kind::unchanged;
#endif
    EXPECT_EQ (owner.getKinds(), kinds);
    // The batch takes its entries out of the list, so another run does not repeat them.
    EXPECT_TRUE (worker.inputFiles.isEmpty());

    // A file that already has the output's name is left as it was, even though it holds no audio.
    EXPECT_EQ (existing.loadFileAsString(), "someone else's file");
    EXPECT_TRUE (folder.getChildFile ("song_22050_16_1.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("missing_22050_16_1.wav").exists());
}

TEST_F (BatchWorkerTest, EntriesThatNameNoFileAreRefusedInTheirPlace)
{
    const auto song = writeWav (folder.getChildFile ("song.wav"), 44100, 0.1).getFullPathName();
    const auto start = folder.get().getFullPathName() + "/";
    // Pads the path to exactly the limit. The limit is in bytes, so the folder's part is measured
    // as UTF-8, where each added "a" is one byte.
    const auto longest = start + juce::String::repeatedString ("a", (int) (EntryCheck::longestEntryBytes - (size_t) start.getNumBytesAsUTF8()));
    const auto tooLong = longest + "a";
    // Guards the arithmetic above: were the length off by one, the two sides of the limit would
    // not be tested.
    ASSERT_EQ ((size_t) tooLong.getNumBytesAsUTF8(), EntryCheck::longestEntryBytes + 1);

    // With an output folder too: an empty entry must not become the
    // working folder's files there.
    worker.outputFolder = folder.getChildFile ("out").getFullPathName();
    // Each refused entry keeps its line: they are not one file twice.
    worker.inputFiles = juce::StringArray { "", tooLong, song, longest, "", tooLong };
    worker.runBatch();

    const juce::String empty ("    not converted: the entry is empty or holds a NUL byte");
    // An entry this long is cut to its first 60 characters in the log.
    const auto tooLongLine = tooLong.substring (0, 60) + "...    not converted: longer than any path (paths separated by NUL? then use -0)";
    const auto lines = owner.getLines();
    ASSERT_EQ (lines.size(), 6) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], empty);
    EXPECT_EQ (lines[1], tooLongLine);
    EXPECT_TRUE (lines[2].startsWith (song + "    =>    "));
    // At the limit it may still be a path: the system says what it is.
    EXPECT_FALSE (lines[3].contains ("longer than any path")) << lines[3];
    EXPECT_EQ (lines[4], empty);
    EXPECT_EQ (lines[5], tooLongLine);
    // Only song is written. The five failures are the two empty entries, the two over-long ones
    // and the one at the limit, which names no file.
    EXPECT_EQ (owner.getSummary(), "written: 1, not converted: 5");

    // Once entries are bytes, a NUL inside one names a different file.
    EXPECT_EQ (EntryCheck::refusal ("song.wav\0.flac", 14), ConversionOutcome::emptyEntry);
    // The length is passed separately because a C string would end at the NUL: "song.wav", the NUL
    // and ".flac" make 8 + 1 + 5 = 14 bytes. A nullopt means the entry is not refused.
    EXPECT_EQ (EntryCheck::refusal ("song.wav", 8), std::nullopt);
}

TEST_F (BatchWorkerTest, SecondRunSkipsWhatTheFirstWrote)
{
    const auto song = writeWav (folder.getChildFile ("song.wav"), 44100, 0.1);

    worker.inputFiles.add (song.getFullPathName());
    worker.runBatch();
    const auto output = folder.getChildFile ("song_22050_16_1.wav");
    ASSERT_TRUE (output.existsAsFile());
    // Compared after the second run to show that the output was not written again.
    const auto firstSize = output.getSize();

    worker.inputFiles.add (song.getFullPathName());
    worker.stopRequested = true; // left over from an earlier batch: ignored
    worker.runBatch();

    // Both runs report to the same recorder, so its lines add up: index 0 is the first run's,
    // index 1 the second's. The states hold one Finished for each run in the same way.
    ASSERT_EQ (owner.getLines().size(), 2);
    EXPECT_TRUE (owner.getLines()[1].endsWith ("exists not convert"));
    EXPECT_EQ (output.getSize(), firstSize);
    EXPECT_EQ (owner.getStates(), (std::vector<int> { Finished, Finished }));
}

TEST_F (BatchWorkerTest, MixedBatchGivesTheSameLogWithOneOrSeveralFilesAtOnce)
{
    // Every kind of line, entries that name one output (song.wav and
    // song.flac), and an entry that reads what an earlier one writes.
    const auto make = [this] (const char* name, double seconds)
    { return writeWav (folder.getChildFile (name), 48000, seconds).getFullPathName(); };

    const auto out = [this] (const char* name)
    { return folder.getChildFile (name).getFullPathName(); };

    const auto damaged = folder.getChildFile ("cut.wav");
    make ("cut.wav", 1.0);
    juce::MemoryBlock whole;
    damaged.loadFileAsData (whole);
    // One second of stereo 16-bit audio at 48000 Hz is 192,000 bytes; keeping 30,000 leaves a
    // header that promises far more than the file holds.
    damaged.replaceWithData (whole.getData(), 30000);
    folder.getChildFile ("taken_22050_16_1.wav").replaceWithText ("someone else's file");
    folder.getChildFile ("song.flac").replaceWithText ("not a FLAC stream");
    folder.getChildFile ("notes.txt").replaceWithText ("a shopping list");

    // Initialisers in braces run from left to right, so each make has written its file before the
    // list is complete. The expected lines refer to these entries by index.
    const juce::StringArray entries {
        make ("long.wav", 2.0),
        make ("song.wav", 0.5),
        out ("song.flac"),
        make ("taken.wav", 0.1),
        damaged.getFullPathName(),
        out ("missing.wav"),
        out ("song_22050_16_1.wav"),
        out ("notes.txt"),
        make ("short.wav", 0.1),
    };

    // Entry 2 would write the name entry 1 has already claimed. Entry 6 is the output of entry 1,
    // so it has to wait until that is written, even with four files at once; read earlier, it
    // could be missing or half done.
    juce::StringArray expected {
        entries[0] + "    =>    " + out ("long_22050_16_1.wav"),
        entries[1] + "    =>    " + out ("song_22050_16_1.wav"),
        entries[2] + "    not converted: another input has the same output name: " + entries[1],
        entries[3] + "    =>    " + out ("taken_22050_16_1.wav") + "    exists not convert",
        entries[4] + "    not converted: the file is damaged or truncated",
        entries[5] + "    not converted: there is no such file",
        entries[6] + "    already in the target format, nothing written",
        entries[7] + "    not converted: not an audio format this program reads",
        entries[8] + "    =>    " + out ("short_22050_16_1.wav"),
    };

    // One expected log serves all three rounds: running files side by side must change neither the
    // order of the lines nor their words.
    for (const int filesAtOnce : { 1, 2, 4 })
    {
        SCOPED_TRACE ("files at once: " + juce::String (filesAtOnce));
        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.filesAtOnce = filesAtOnce;
        worker.inputFiles = entries;
        worker.runBatch();

        EXPECT_EQ (recorder.getLines(), expected);
        // 3 + 1 + 1 + 4 = 9, one for each entry. The four failures are song.flac, cut.wav,
        // missing.wav and notes.txt.
        EXPECT_EQ (recorder.getSummary(), "written: 3, already in the target format: 1, already there: 1, not converted: 4");
        EXPECT_EQ (recorder.getTally().statusText(), "done: 3 written, 1 already there, 4 not converted");
        EXPECT_EQ (recorder.getStates(), std::vector<int> { Finished });

        // Without this the next round would find these outputs and report them as existing.
        for (const auto* name : { "long_22050_16_1.wav", "song_22050_16_1.wav", "short_22050_16_1.wav" })
            ASSERT_TRUE (folder.getChildFile (name).deleteFile()) << name;

        // Only the inputs and the file that was there before remain, so no partial or temporary
        // output was left behind.
        EXPECT_EQ (folder.listNames(), (juce::StringArray { "cut.wav", "long.wav", "notes.txt", "short.wav", "song.flac", "song.wav", "taken.wav", "taken_22050_16_1.wav" }));
    }
}

// Starting the largest files first changes nothing a batch gives: the
// same log, in list order, and the same outputs, byte for byte.
TEST_F (BatchWorkerTest, TheStartOrderChangesNeitherTheLogNorAnOutput)
{
    juce::StringArray entries;
    const struct
    {
        const char* name;
        double rate, seconds;
        int channels;
    } inputs[] = {
        { "short.wav", 48000, 0.2, 2 },
        { "long.wav", 44100, 3.0, 2 },
        { "mono.wav", 96000, 1.0, 1 },
        { "mid.wav", 32000, 1.5, 2 },
        { "tiny.wav", 24000, 0.05, 1 },
    };

    for (const auto& input : inputs)
        entries.add (writeWav (folder.getChildFile (input.name), input.rate, input.seconds, input.channels).getFullPathName());

    // In its own folder, FLAC: a size that weighs more than its bytes.
    juce::FlacAudioFormat flac;
    // Its output goes next to it, in f, which is why the search for outputs below looks into
    // subfolders.
    const auto flacFile = folder.getChildFile ("f/tone.flac");
    flacFile.getParentDirectory().createDirectory();
    {
        // The inner block ends the writer's life before the batch reads the file; until then the
        // stream may be incomplete.
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (flacFile.createOutputStream().release(), 48000, 2, 24, {}, 5));
        juce::AudioBuffer<float> buffer (2, 48000);
        for (int i = 0; i < 48000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.3f * std::sin (0.01f * (float) (i * (ch + 1))));
        writer->writeFromAudioSampleBuffer (buffer, 0, 48000);
    }
    entries.add (flacFile.getFullPathName());
    // An entry with no file has no size to weigh, yet it must still get its line in its place.
    entries.add (folder.getChildFile ("missing.wav").getFullPathName());

    // The log and the outputs' bytes, by file name, for each order: index 0 is listed, index 1
    // largestFirst.
    std::vector<std::pair<juce::StringArray, std::map<juce::String, juce::MemoryBlock>>> runs;

    for (const auto order : { BatchRun::StartOrder::listed, BatchRun::StartOrder::largestFirst })
    {
        // A static setting shared by all batches in the process, so it is put back right after the
        // run for the tests that follow.
        BatchRun::setStartOrder (order);
        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.filesAtOnce = 2;
        worker.inputFiles = entries;
        worker.runBatch();
        BatchRun::setStartOrder (BatchRun::StartOrder::largestFirst);

        std::map<juce::String, juce::MemoryBlock> outputs;
        for (const auto& entry : juce::RangedDirectoryIterator (folder.get(), true, "*_22050_16_1.wav"))
        {
            // operator[] makes an empty block under the file's name, which is then filled. The
            // file is deleted afterwards so that the second order has to write it again.
            entry.getFile().loadFileAsData (outputs[entry.getFile().getFileName()]);
            ASSERT_TRUE (entry.getFile().deleteFile());
        }

        runs.emplace_back (recorder.getLines(), std::move (outputs));
    }

    const auto& [lines, outputs] = runs[0];
    ASSERT_EQ (lines.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i)
        EXPECT_TRUE (lines[i].startsWith (entries[i] + "    ")) << lines[i];
    // Five WAV files and the FLAC; missing.wav gives a line but no output.
    EXPECT_EQ (outputs.size(), 6u);

    EXPECT_EQ (runs[1].first, lines);
    // With equal counts, and every name looked up below, the two runs made the same set of files.
    // A name that is missing makes at() throw, which fails the test too.
    ASSERT_EQ (runs[1].second.size(), outputs.size());
    for (const auto& [name, bytes] : outputs)
        EXPECT_TRUE (runs[1].second.at (name) == bytes) << name;
}

TEST_F (BatchWorkerTest, StopAbandonsEveryFileInProgressAndStartsNoMore)
{
    juce::StringArray inputs;
    for (int i = 0; i < 4; ++i)
        inputs.add (writeWav (folder.getChildFile ("take" + juce::String (i) + ".wav"), 48000, 3.0).getFullPathName());

    // Both files in flight hold at their first progress until the other has
    // started too; then Stop is pressed.
    std::mutex lock;
    // A thread held below cannot take another file, so two different ids mean two files in flight.
    std::set<std::thread::id> started;
    owner.onProgress = [&] (int, double fraction)
    {
        // A report at zero can come before a file has made progress, and holding there would not
        // show that a conversion was under way.
        if (fraction <= 0.0)
            return;

        {
            // Both converting threads get here, so the set needs the lock. The block lets go of it
            // before the wait; otherwise the second thread could not add its id and neither would
            // go on.
            const std::lock_guard<std::mutex> guard (lock);
            started.insert (std::this_thread::get_id());

            if (started.size() == 2)
                worker.stopRequested = true;
        }

        // Gives up after about ten seconds of sleeps, so a batch that runs only one file fails the
        // test instead of hanging it.
        for (int waited = 0; ! worker.stopRequested && waited < 10000; waited += 5)
            juce::Thread::sleep (5);
    };

    worker.filesAtOnce = 2;
    worker.inputFiles = inputs;
    worker.runBatch();

    // One line for each file stopped in flight, and one for each that
    // never started.
    EXPECT_EQ (owner.getLines(), (juce::StringArray { inputs[0] + "    stopped, nothing written", inputs[1] + "    stopped, nothing written", inputs[2] + "    not started: stopped", inputs[3] + "    not started: stopped" }));
    // A file stopped in flight counts as not converted in the summary, apart from those that were
    // not started.
    EXPECT_EQ (owner.getSummary(), "not converted: 2, not started: 2");
    EXPECT_EQ (owner.getTally().statusText(), "stopped");

    // Each entry ended once: the two in flight as they stopped, then the
    // two never started.
    const auto ended = owner.getEnded();
    ASSERT_EQ (ended.size(), 4u);
    // Which of the two files stops first depends on the threads, so they are compared without
    // order. The log lines above do have a fixed order, that of the list.
    std::multiset<juce::String> endedInFlight { ended[0].input, ended[1].input };
    EXPECT_EQ (endedInFlight, (std::multiset<juce::String> { inputs[0], inputs[1] }));
    for (size_t i = 0; i < ended.size(); ++i)
    {
        // The outcome is stopped for all four, so only this flag tells a file given up midway from
        // one that was not begun.
        EXPECT_EQ (ended[i].started, i < 2) << i;
        EXPECT_EQ (ended[i].outcome, ConversionOutcome::stopped) << i;
    }
    EXPECT_EQ (ended[2].input, inputs[2]);
    EXPECT_EQ (ended[3].input, inputs[3]);
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });
    // The outputs begun for the first two files are gone as well.
    EXPECT_EQ (folder.listNames(), (juce::StringArray { "take0.wav", "take1.wav", "take2.wav", "take3.wav" }));
}

TEST_F (BatchWorkerTest, ProgressCountsFinishedFilesAndThoseInFlight)
{
    juce::StringArray inputs;
    for (int i = 0; i < 6; ++i)
        inputs.add (writeWav (folder.getChildFile ("clip" + juce::String (i) + ".wav"), 48000, 0.5).getFullPathName());

    std::mutex lock;
    std::vector<double> seen;
    owner.onProgress = [&] (int done, double fraction)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Whole files done plus the share of those in flight: 2 done and a fraction of 0.5 is seen
        // as 2.5.
        seen.push_back (done + fraction);
    };

    worker.filesAtOnce = 3;
    worker.inputFiles = inputs;
    worker.runBatch();

    ASSERT_FALSE (seen.empty());
    // Reports begin at nothing done and end at all six, so a progress bar starts empty and
    // finishes full.
    EXPECT_EQ (seen.front(), 0.0);
    EXPECT_EQ (seen.back(), 6.0);
    EXPECT_EQ (owner.lastTotal.load(), 6);

    // Never beyond the batch; a file in flight counts before it is done.
    EXPECT_LE (*std::max_element (seen.begin(), seen.end()), 6.0);
    // A value between two whole numbers can only come from a file that is still converting.
    EXPECT_TRUE (std::any_of (seen.begin(), seen.end(), [] (double v)
                              { return v != std::floor (v); }));

    // The work done, by size, only grows, and ends at all of it.
    const auto work = owner.getWorkDone();
    ASSERT_FALSE (work.empty());
    EXPECT_EQ (work.front(), 0.0);
    EXPECT_DOUBLE_EQ (work.back(), 1.0);
}

TEST_F (BatchWorkerTest, WorkDoneWeighsFilesBySize)
{
    // A long file first: while it converts, the bar is far past the 1/4
    // that counting files would show when it is half done.
    const auto longFile = writeWav (folder.getChildFile ("long.wav"), 48000, 20.0).getFullPathName();
    juce::StringArray inputs { longFile };
    for (int i = 0; i < 3; ++i)
        inputs.add (writeWav (folder.getChildFile ("clip" + juce::String (i) + ".wav"), 48000, 0.2).getFullPathName());

    // -1 means not taken yet. Only the first report at or past the half is kept, as later ones
    // would be nearer to the end.
    std::atomic<double> workAtHalf { -1.0 };
    owner.onProgress = [&] (int done, double fraction)
    {
        if (done == 0 && fraction >= 0.5 && workAtHalf < 0.0)
        {
            // setProgress calls this without holding the recorder's lock, so getWorkDone can take
            // it here without a deadlock.
            const auto work = owner.getWorkDone();
            workAtHalf = work.empty() ? 0.0 : work.back();
        }
    };

    // One file at a time keeps the short clips from adding their work before the long file is half
    // done.
    worker.filesAtOnce = 1;
    worker.inputFiles = inputs;
    worker.runBatch();

    // The long file is 20 of 20.6 seconds of audio, so half of it is about 0.49 of the work.
    // Counted by files it would be 0.5 / 4 = 0.125, below the lower bound.
    EXPECT_GT (workAtHalf.load(), 0.4);
    EXPECT_LT (workAtHalf.load(), 0.6);
}

TEST_F (BatchWorkerTest, StopAndWaitEndsARunningBatchQuickly)
{
    juce::StringArray inputs;
    for (int i = 0; i < 4; ++i)
        inputs.add (writeWav (folder.getChildFile ("long" + juce::String (i) + ".wav"), 48000, 20.0).getFullPathName());

    // The hold ends when the worker's own threadShouldExit turns true, so it has to be given this
    // worker. It replaces onProgress, so a test cannot use both.
    owner.holdMidFileUntilStopped (worker);

    worker.filesAtOnce = 2;
    worker.inputFiles.addArray (inputs);
    worker.sampleRate = 44100;
    // The one test here that runs the worker on its own thread; a call to runBatch would block,
    // and nothing could stop it from here.
    worker.startThread();
    // Waits until a file is really in progress. A stop sent sooner could end the batch before any
    // file had begun, and the first expected line would be wrong.
    ASSERT_TRUE (owner.midFile.wait (10000));

    // Returns after the thread has ended, so the recorder can be read without waiting any further.
    worker.stopAndWait();
    EXPECT_FALSE (worker.isThreadRunning());
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });

    // The files in progress (one or both) left nothing behind and the rest
    // were not started.
    const auto lines = owner.getLines();
    ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], inputs[0] + "    stopped, nothing written");
    // The second slot may or may not have taken its file when the stop came, so both lines are
    // right.
    EXPECT_TRUE (lines[1] == inputs[1] + "    stopped, nothing written" || lines[1] == inputs[1] + "    not started: stopped") << lines[1];
    EXPECT_EQ (lines[3], inputs[3] + "    not started: stopped");
    EXPECT_EQ (folder.listNames(), (juce::StringArray { "long0.wav", "long1.wav", "long2.wav", "long3.wav" }));
}

TEST_F (BatchWorkerTest, AnOutputFolderKeepsTheSubFoldersOfEachFolderGiven)
{
    // /source/Album was given as a folder (its base is /source), loose.wav
    // on its own; the output folder does not exist yet.
    const auto source = folder.getChildFile ("source");
    const auto out = folder.getChildFile ("out");
    const auto base = source.getFullPathName();
    const auto first = writeWav (source.getChildFile ("Album/CD1/a.wav"), 44100, 0.1).getFullPathName();
    const auto second = writeWav (source.getChildFile ("Album/CD2/b.wav"), 44100, 0.1).getFullPathName();
    const auto loose = writeWav (source.getChildFile ("elsewhere/loose.wav"), 44100, 0.1).getFullPathName();
    const auto sameName = writeWav (source.getChildFile ("other/loose.wav"), 44100, 0.1).getFullPathName();
    // Placed where the second input's output would go: the check for an existing file must look in
    // the subfolder, not at the top of the output folder.
    const auto kept = out.getChildFile ("Album/CD2/b_22050_16_1.wav");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("someone else's file"));

    for (const int filesAtOnce : { 1, 4 })
    {
        SCOPED_TRACE (filesAtOnce);
        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.filesAtOnce = filesAtOnce;
        worker.outputFolder = out.getFullPathName();
        // The first file is given twice. Its first entry has a base folder and goes to Album/CD1,
        // the last has none and goes straight into the output folder, so they are two outputs and
        // the second is not dropped as a repeat.
        worker.inputFiles = { first, second, loose, sameName, first };
        // Matched to inputFiles by index. The list is shorter on purpose: the three entries past
        // its end have no base folder and lose their subfolders.
        worker.inputBaseFolders = { base, base };

        worker.runBatch();

        // Two loose files of one name share their output: the first writes
        // it, the second is refused in its favour.
        const auto outPath = [&out] (const char* path)
        { return out.getChildFile (path).getFullPathName(); };
        EXPECT_EQ (recorder.getLines(), (juce::StringArray { first + "    =>    " + outPath ("Album/CD1/a_22050_16_1.wav"), second + "    =>    " + kept.getFullPathName() + "    exists not convert", loose + "    =>    " + outPath ("loose_22050_16_1.wav"), sameName + "    not converted: another input has the same output name: " + loose, first + "    =>    " + outPath ("a_22050_16_1.wav") }));
        EXPECT_EQ (kept.loadFileAsString(), "someone else's file");
        // Emptied along with the entries; bases left over would be matched to the next batch's
        // files.
        EXPECT_TRUE (worker.inputBaseFolders.isEmpty());

        // Nothing was put next to the inputs.
        EXPECT_EQ (source.findChildFiles (juce::File::findFiles, true).size(), 4);
        // Takes away what this round wrote so that the next one starts alike. The kept file stays,
        // since both rounds must find it.
        out.getChildFile ("Album/CD1").deleteRecursively();
        out.getChildFile ("loose_22050_16_1.wav").deleteFile();
        out.getChildFile ("a_22050_16_1.wav").deleteFile();
    }
}

#if JUCE_LINUX
TEST_F (BatchWorkerTest, AReadOnlySourceConvertsIntoTheOutputFolder)
{
    const auto source = folder.getChildFile ("card");
    const auto input = writeWav (source.getChildFile ("DCIM/take.wav"), 44100, 0.1).getFullPathName();

    // Root writes into read-only folders anyway; a read-only mount stops it.
    ScopedTmpfs mount (folder.getChildFile ("mounted"), "size=1m");
    // Stays the plain folder when the mount fails; its permissions are then changed instead.
    auto readOnly = source;

    if (mount.isMounted())
    {
        readOnly = folder.getChildFile ("mounted/card");
        // Copied while the mount can still be written to; only then is it made read-only.
        ASSERT_TRUE (source.copyDirectoryTo (readOnly));
        ASSERT_TRUE (mount.setReadOnly (true));
    }
    else if (geteuid() == 0)
    {
        // Permissions do not hold root back, so without the mount there would be nothing to test.
        GTEST_SKIP() << "running as root and cannot mount a read-only tmpfs";
    }
    else
    {
        // The flag goes down to the file as well. What matters is the folder: without write
        // permission on it, no output can be created there.
        ASSERT_TRUE (source.getChildFile ("DCIM").setReadOnly (true, true));
    }

    const auto entry = readOnly.getChildFile ("DCIM/take.wav").getFullPathName();
    const auto out = folder.getChildFile ("out");

    // Next to itself it cannot go; into the output folder it does.
    worker.inputFiles = { entry };
    // No output folder is set yet, so the output would go next to the input.
    worker.runBatch();
    EXPECT_EQ (owner.getLines(), juce::StringArray (entry + "    not converted: the output folder cannot be written to"));

    RecordingOwner recorder;
    worker.owner = &recorder;
    worker.outputFolder = out.getFullPathName();
    worker.inputFiles = { entry };
    // The base is the parent of card, so the path below it, card/DCIM, is kept in the output
    // folder.
    worker.inputBaseFolders = { readOnly.getParentDirectory().getFullPathName() };
    worker.runBatch();

    const auto written = out.getChildFile ("card/DCIM/take_22050_16_1.wav");
    EXPECT_EQ (recorder.getLines(), juce::StringArray (entry + "    =>    " + written.getFullPathName()));
    EXPECT_TRUE (written.existsAsFile());
    juce::ignoreUnused (input);
    // Gives back the write permission, without which the files in the folder could not be deleted
    // at the end.
    source.getChildFile ("DCIM").setReadOnly (false, true);
}
#endif

#if ! JUCE_WINDOWS
TEST_F (BatchWorkerTest, AnEntryInTheHomeFolderIsAFullPath)
{
    // Changing HOME affects the whole process, so it is kept here and put back before the result
    // is checked.
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    writeWav (folder.getChildFile ("song.wav"), 44100, 0.1);

    // HOME now names the test folder, so this is the file just written. The log shows the entry as
    // given, but the output by its full path.
    worker.inputFiles = { "~/song.wav" };
    worker.runBatch();

    ::setenv ("HOME", home.toRawUTF8(), 1);
    EXPECT_EQ (owner.getLines(), juce::StringArray ("~/song.wav    =>    " + folder.getChildFile ("song_22050_16_1.wav").getFullPathName()));
}
#endif

TEST_F (BatchWorkerTest, FilesAtOnceMakeTheSameNewFoldersWithoutFailing)
{
    // Eight files in eight new folders under one new parent, all at once:
    // each thread may find another making the same parent.
    const auto source = folder.getChildFile ("source");
    juce::StringArray inputs, bases;

    for (int i = 0; i < 8; ++i)
    {
        inputs.add (writeWav (source.getChildFile ("Album/CD" + juce::String (i) + "/take.wav"), 44100, 0.05).getFullPathName());
        bases.add (source.getFullPathName());
    }

    // Threads meeting on the same folder is a matter of timing, so it is tried five times, each
    // with an output folder that does not exist yet.
    for (int round = 0; round < 5; ++round)
    {
        const auto out = folder.getChildFile ("out" + juce::String (round));
        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.filesAtOnce = 8;
        worker.outputFolder = out.getFullPathName();
        worker.inputFiles = inputs;
        worker.inputBaseFolders = bases;
        worker.runBatch();

        // A thread that took "already made by another" for a failure would show up here as a file
        // not converted.
        EXPECT_EQ (recorder.getSummary(), "written: 8") << round;
        EXPECT_EQ (out.findChildFiles (juce::File::findFiles, true).size(), 8) << round;
    }
}

TEST_F (BatchWorkerTest, FoldersFoundOffTheCallersThreadReplaceTheLinesGiven)
{
    const auto song = writeWav (folder.getChildFile ("album/song.wav"), 44100, 0.1);
    std::thread::id walkedOn;

    worker.inputFiles.add (folder.getChildFile ("album").getFullPathName());
    worker.outputFolder = folder.getChildFile ("out").getFullPathName();
    worker.findEntries = [&]
    {
        walkedOn = std::this_thread::get_id();
        InputPaths::StartEntries entries;
        entries.paths.add (song.getFullPathName());
        // The base is the folder above album, so album is kept in the output path below.
        entries.baseFolders.add (folder.get().getFullPathName());
        return entries;
    };
    worker.runBatch();

    // runBatch was called on this thread, so a different id shows the walk ran elsewhere. The id
    // can be read now because the walk's result has already been used.
    EXPECT_NE (walkedOn, std::this_thread::get_id());
    // Cleared by the run, so that the next batch does not walk the same folders again.
    EXPECT_EQ (worker.findEntries, nullptr);
    EXPECT_EQ (owner.getLines(), juce::StringArray (LogLine::make (song.getFullPathName(), folder.getChildFile ("out/album/song_22050_16_1.wav").getFullPathName(), ConversionOutcome::written)));
}

TEST_F (BatchWorkerTest, AStopLeavesAWalkThatNeverEndsBehind)
{
    // A walk stuck in a share that stopped answering: it returns only when
    // the test lets it, long after the batch.
    std::promise<void> release;
    // A shared future can be copied, which std::function asks of whatever its lambda holds; a
    // plain future cannot.
    auto released = release.get_future().share();
    std::promise<void> walking;

    const juce::StringArray lines { folder.getChildFile ("a").getFullPathName(), folder.getChildFile ("b.wav").getFullPathName() };
    worker.inputFiles = lines;
    worker.findEntries = [released, &walking]
    {
        walking.set_value();
        released.wait();
        // Returned long after the batch has ended. The path is in none of the expected lines, so
        // using it would fail the test.
        return InputPaths::StartEntries { { "/never/used.wav" }, { {} } };
    };

    // runBatch keeps this thread busy, so the stop comes from another. It waits for the walk to
    // begin because a stopRequested set before the run is ignored, as
    // SecondRunSkipsWhatTheFirstWrote shows.
    std::thread stopper ([&]
                         {
                             walking.get_future().wait();
                             worker.stopRequested = true; });
    worker.runBatch();
    stopper.join();

    // The walk is still held, so the batch ended without waiting for it.
    EXPECT_TRUE (EntryWalk::anyUnderWay());
    // With no result from the walk, the lines given at the start are the ones reported.
    EXPECT_EQ (owner.getLines(), (juce::StringArray { lines[0] + "    not started: stopped", lines[1] + "    not started: stopped" }));
    EXPECT_EQ (owner.getTally().statusText(), "stopped");
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });

    release.set_value();

    // Allows about ten seconds for the walk to end. Its function refers to a local of this test,
    // so the test should not return before it.
    for (int i = 0; i < 2000 && EntryWalk::anyUnderWay(); ++i)
        juce::Thread::sleep (5);

    EXPECT_FALSE (EntryWalk::anyUnderWay());
}

TEST_F (BatchWorkerTest, AFolderWhoseNameEndsInADotOrASpaceGivesItsOwnFiles)
{
    // Beside a folder of the name without them, which Windows would open
    // instead unless told to take the names as they are.
    const auto base = FilePath (folder.get());
    const auto plain = base.getChild ("Album");
    // Made through PathCalls because a juce::File could lose the trailing dot or space on Windows.
    ASSERT_TRUE (PathCalls::makeFolder (plain));
    writeWav (plain.getChild ("song.wav").toFile(), 44100, 0.2);

    for (const char* name : { "Album.", "Album ", "Album.." })
    {
        SCOPED_TRACE (name);
        const auto odd = base.getChild (name);
        ASSERT_TRUE (PathCalls::makeFolder (odd));
        writeWav (odd.getChild ("song.wav").toFile(), 44100, 0.1);
        // The two songs differ in length only, so the sizes must differ for the checks on the
        // output to tell which one was read.
        ASSERT_LT (PathCalls::sizeOf (odd.getChild ("song.wav")), PathCalls::sizeOf (plain.getChild ("song.wav")));

        const auto entries = InputPaths (ParameterList()).forStart (odd.toEntryText());
        // Stops here if the search found the plain folder's song, before a batch is run on the
        // wrong file.
        ASSERT_EQ (entries, juce::StringArray (odd.getChild ("song.wav").toEntryText()));

        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.inputFiles = entries;
        worker.runBatch();

        const auto output = odd.getChild ("song_22050_16_1.wav");
        EXPECT_EQ (recorder.getLines(), juce::StringArray (LogLine::make (entries[0], output.toDisplayText(), ConversionOutcome::written)));
        // Mono at 22,050 Hz: the tenth of a second, not the fifth.
        EXPECT_GT (PathCalls::sizeOf (output), 2205 * 2);
        // 0.1 s is 2205 frames of 2 bytes, so 4410 bytes and a header. The plain folder's 0.2 s
        // would make 8820 bytes and a header, over this bound.
        EXPECT_LT (PathCalls::sizeOf (output), 4410 * 2);
        // Nor did the output land in the plain folder, which a name cut short would lead to.
        EXPECT_EQ (PathCalls::kindOf (plain.getChild ("song_22050_16_1.wav")), PathCalls::Kind::missing);
    }
}

TEST_F (BatchWorkerTest, AnInputInTheTargetFormIsCopiedIntoTheOutputFolderOnly)
{
    // Longer than one block of the copy, and than the small disk holds.
    const auto input = writeWav (folder.getChildFile ("source/voice.wav"), 22050, 30.0, 1);
    // Kept to show both that the input is left alone and that the copy equals it. At 22050 Hz, 30
    // seconds of mono 16-bit audio are 1,323,000 bytes, about twenty times the 64k disk.
    juce::MemoryBlock original;
    ASSERT_TRUE (input.loadFileAsData (original));
    const auto inputPath = input.getFullPathName();

    enum class Out
    {
        none, // no output folder: outputs next to their inputs
        free,
        taken, // someone else's file holds the output's name
        full // the output folder's file system has no room for it
    };

    struct Case
    {
        Out out;
        const char* line; // after the input, {out} for the output's path
        const char* summary;
        const char* status;
    };

    const Case cases[] = {
        { Out::none, "    already in the target format, nothing written", "already in the target format: 1", "all done" },
        { Out::free, "    =>    {out}    already in the target format, copied", "written: 1", "all done" },
        { Out::taken, "    =>    {out}    exists not convert", "already there: 1", "done: 1 already there" },
        { Out::full, "    not converted: writing the output failed", "not converted: 1", "done: 1 not converted" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.out);
        // A new folder for each case, so that the counts of files at the end see only what this
        // case made.
        TemporaryFolder outFolder;
        const auto out = outFolder.getChildFile ("out");
#if JUCE_LINUX
        std::unique_ptr<ScopedTmpfs> small;
        if (c.out == Out::full)
        {
            // Mounted on the output folder itself, so the batch finds the folder there and runs
            // out of room only while writing.
            small = std::make_unique<ScopedTmpfs> (out, "size=64k");
            if (! small->isMounted())
                continue; // mounting needs root
        }
#else
        // The small disk is a Linux mount, so this case is left out elsewhere.
        if (c.out == Out::full)
            continue;
#endif
        // Without an output folder this is where the output would go; the count of the input's
        // neighbours below shows that it is not written.
        const auto output = c.out == Out::none ? input.getSiblingFile ("voice_22050_16_1.wav") : out.getChildFile ("voice_22050_16_1.wav");
        if (c.out == Out::taken)
        {
            ASSERT_TRUE (out.createDirectory());
            ASSERT_TRUE (output.replaceWithText ("someone else's file"));
        }

        RecordingOwner recorder;
        worker.owner = &recorder;
        // Set for every case because the worker keeps the last value: an empty string brings back
        // outputs next to their inputs.
        worker.outputFolder = c.out == Out::none ? juce::String() : out.getFullPathName();
        worker.inputFiles = { inputPath };
        worker.runBatch();

        // The two lines without {out} pass through replace unchanged.
        EXPECT_EQ (recorder.getLines(), juce::StringArray (inputPath + juce::String (c.line).replace ("{out}", output.getFullPathName())));
        EXPECT_EQ (recorder.getSummary(), c.summary);
        EXPECT_EQ (recorder.getTally().statusText(), c.status);
        // Only the copy counts as a file written; an output found in place or a failure leaves
        // this empty.
        EXPECT_EQ (recorder.getTally().firstWritten, c.out == Out::free ? output.getFullPathName() : juce::String());

        // The input is as it was, and nothing but the output (or what held
        // its name) is in the output folder.
        juce::MemoryBlock after;
        ASSERT_TRUE (input.loadFileAsData (after));
        EXPECT_TRUE (after == original);
        // The input is alone in its folder, so no case put an output beside it.
        EXPECT_EQ (input.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        if (c.out == Out::free)
        {
            juce::MemoryBlock copied;
            ASSERT_TRUE (output.loadFileAsData (copied));
            // An input already in the target form is copied as bytes, not decoded and written
            // anew.
            EXPECT_TRUE (copied == original) << "the copy is not the input byte for byte";
        }

        if (c.out == Out::taken)
            EXPECT_EQ (output.loadFileAsString(), "someone else's file");

        if (c.out == Out::free || c.out == Out::taken)
            EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        // The part written before the disk filled up has been removed.
        if (c.out == Out::full)
            EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}

TEST_F (BatchWorkerTest, OfInputsWithOneOutputNameTheFirstHasIt)
{
    // Each case: the entries (relative to the test folder), the outputs
    // there before the run, and each entry's line after its name.
    struct Case
    {
        const char* what;
        std::vector<const char*> entries;
        std::vector<const char*> earlierOutputs;
        // Any other word, such as "damaged", asks only for a failure that is not a clash.
        std::vector<juce::String> lines; // "=> NAME", "exists NAME", "clash N" (N: the entry it loses to)
    };

    // The name belongs to the first entry whatever becomes of it: in the third case it finds its
    // output there already, in the last it fails, and the later entries are refused all the same.
    const std::vector<Case> cases {
        { "one folder, two extensions", { "song.wav", "song.aif" }, {}, { "=> song", "clash 0" } },
        { "two folders flattened", { "CD1/track1.wav", "CD2/track1.wav" }, {}, { "=> track1", "clash 0" } },
        { "an output of an earlier run", { "song.wav", "song.aif" }, { "song" }, { "exists song", "clash 0" } },
        { "three on one name", { "CD1/track1.wav", "CD2/track1.wav", "CD3/track1.aif" }, {}, { "=> track1", "clash 0", "clash 0" } },
        { "the first one fails", { "CD1/track1.wav", "CD2/track1.wav" }, {}, { "damaged", "clash 0" } },
    };

    for (const int filesAtOnce : { 1, 4 })
        for (const auto& test : cases)
        {
            SCOPED_TRACE (juce::String (test.what) + ", files at once: " + juce::String (filesAtOnce));
            TemporaryFolder here;
            const auto out = here.getChildFile ("out");
            ASSERT_TRUE (out.createDirectory());

            juce::StringArray entries;

            for (const auto* name : test.entries)
            {
                const auto file = here.getChildFile (name);

                if (file.hasFileExtension ("aif"))
                {
                    // A tenth of a second of silence: only its extension and a readable stream
                    // matter here.
                    file.getParentDirectory().createDirectory();
                    juce::AiffAudioFormat aiff;
                    std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (file.createOutputStream().release(), 44100, 1, 16, {}, 0));
                    juce::AudioBuffer<float> silence (1, 4410);
                    silence.clear();
                    writer->writeFromAudioSampleBuffer (silence, 0, 4410);
                }
                else
                    writeWav (file, 44100, 0.1);

                entries.add (file.getFullPathName());
            }

            // Overwritten after it was made, so the file exists under its name but cannot be
            // converted.
            if (juce::String (test.what) == "the first one fails")
                here.getChildFile (test.entries[0]).replaceWithText ("RIFF, then nothing a WAV holds");

            for (const auto* name : test.earlierOutputs)
                ASSERT_TRUE (out.getChildFile (juce::String (name) + "_22050_16_1.wav").replaceWithText ("an earlier run's"));

            juce::StringArray expected;

            for (size_t i = 0; i < test.lines.size(); ++i)
            {
                const auto& line = test.lines[i];
                // What follows the first space is the output's name: "=> song" gives
                // song_22050_16_1.wav. The path means nothing for a clash, whose number is read
                // from the end of the line instead, or for a line without a space.
                const auto outPath = out.getChildFile (line.fromFirstOccurrenceOf (" ", false, false) + "_22050_16_1.wav").getFullPathName();

                if (line.startsWith ("=>"))
                    expected.add (entries[(int) i] + "    =>    " + outPath);
                else if (line.startsWith ("exists"))
                    expected.add (entries[(int) i] + "    =>    " + outPath + "    exists not convert");
                else if (line.startsWith ("clash"))
                    expected.add (entries[(int) i] + "    not converted: another input has the same output name: " + entries[line.getTrailingIntValue()]);
                else
                    expected.add ({}); // only its kind is checked
            }

            RecordingOwner recorder;
            worker.owner = &recorder;
            worker.filesAtOnce = filesAtOnce;
            worker.outputFolder = out.getFullPathName();
            worker.inputFiles = entries;
            worker.runBatch();

            const auto lines = recorder.getLines();
            // Checked first, since the loop below reads both lists by the same index.
            ASSERT_EQ (lines.size(), expected.size());

            for (int i = 0; i < lines.size(); ++i)
                if (expected[i].isEmpty())
                    EXPECT_TRUE (lines[i].contains ("not converted:") && ! lines[i].contains ("same output name")) << lines[i];
                else
                    EXPECT_EQ (lines[i], expected[i]);

            // What loses the name is a failure, never an output that is there.
            const auto clashes = (int) std::count_if (test.lines.begin(), test.lines.end(), [] (const juce::String& l)
                                                      { return l.startsWith ("clash"); });
            EXPECT_EQ (recorder.getTally().exists, test.earlierOutputs.size());
            // At least, not exactly: when the first one fails there is 1 clash but 2 files not
            // converted.
            EXPECT_GE (recorder.getTally().notConverted, clashes);

            for (const auto* name : test.earlierOutputs)
                EXPECT_EQ (out.getChildFile (juce::String (name) + "_22050_16_1.wav").loadFileAsString(), "an earlier run's");
        }
}

TEST_F (BatchWorkerTest, TheSameFileSpelledTwiceIsNoClash)
{
    const auto song = writeWav (folder.getChildFile ("song.wav"), 44100, 0.1);
    const auto output = folder.getChildFile ("song_22050_16_1.wav").getFullPathName();
    // The "/./" makes the second entry a different text for the same file, so it is not dropped as
    // a repeat. It still must not be refused as another input with the same output name.
    worker.inputFiles = { song.getFullPathName(), song.getParentDirectory().getFullPathName() + "/./song.wav" };
    worker.runBatch();

    const auto lines = owner.getLines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], song.getFullPathName() + "    =>    " + output);
    // The second entry is checked after the first has written, so it finds that output and reports
    // it as existing.
    EXPECT_TRUE (lines[1].endsWith ("exists not convert")) << lines[1];
}
