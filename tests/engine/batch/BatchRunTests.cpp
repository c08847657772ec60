// A conversion stuck in a read that no stop flag reaches (a network share
// that stopped answering) must not hold up the end of a stopped batch.
#include "BatchRun.h"
#include "LogLine.h"
#include "RecordingOwner.h"
#include "TemporaryFolder.h"

#include <future>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <thread>

TEST (BatchRun, AStopLeavesAConversionStuckInAReadBehind)
{
    TemporaryFolder folder;
    RecordingOwner owner;
    std::atomic<bool> stop { false };

    // The first file's read returns only when the test lets it, whatever
    // the stop flag says.
    std::promise<void> stuck, release;
    auto released = release.get_future().share();
    std::atomic<int> converted { 0 };
    const auto convert = [&stuck, released, &converted] (juce::AudioFormatManager&, const FilePath&, const FilePath&, ConversionObserver&)
    {
        ++converted;
        stuck.set_value();
        released.wait();
        return ConversionResult { {}, ConversionOutcome::written, 1000 };
    };

    const juce::StringArray inputs { folder.getChildFile ("stuck.wav").getFullPathName(), folder.getChildFile ("next.wav").getFullPathName() };
    const auto batch = std::make_shared<BatchRun> (
        inputs, juce::StringArray(), BatchRun::Settings { 22050, 16, 1 }, owner, [&stop]
        { return stop.load(); },
        convert);

    std::thread stopper ([&]
                         {
                             stuck.get_future().wait();
                             stop = true; });
    batch->run (1);
    stopper.join();

    const auto lines = owner.getLines();
    EXPECT_EQ (lines, (juce::StringArray { inputs[0] + "    stopped, nothing written", inputs[1] + "    not started: stopped" }));
    EXPECT_EQ (owner.getTally().statusText(), "stopped");
    EXPECT_TRUE (BatchRun::anyThreadsLeft());

    // When the read returns at last, its outcome is no news to anyone.
    release.set_value();

    for (int i = 0; i < 2000 && BatchRun::anyThreadsLeft(); ++i)
        juce::Thread::sleep (5);

    EXPECT_FALSE (BatchRun::anyThreadsLeft());
    EXPECT_EQ (owner.getLines(), lines);
    EXPECT_EQ (converted, 1);
}

// Folders made for outputs that never came are removed at the end of the
// batch, a stopped one too; what was there before, what holds anything and
// a link in a made folder's place stay.
TEST (BatchRun, FoldersMadeForOutputsThatNeverCameAreRemoved)
{
    TemporaryFolder folder;
    const auto source = folder.getChildFile ("source");
    const auto out = folder.getChildFile ("out");
    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (out.getChildFile ("Before/Empty").createDirectory());
    ASSERT_TRUE (elsewhere.createDirectory());

    enum class Then
    {
        write, // the output is written in its folder
        fail, // the conversion fails after its folder was made
        replaceByLink, // its folder is replaced by a link to an empty folder elsewhere
        stop // a Stop is pressed while it converts
    };

    struct Case
    {
        const char* input; // under source, which is each entry's base folder
        Then then;
    };

    const Case cases[] = {
        { "Kept/CD1/a.wav", Then::write },
        { "Kept/CD2/b.wav", Then::fail },
        { "Before/Empty/c.wav", Then::fail },
        { "Before/New/d.wav", Then::fail },
        { "Linked/Deep/e.wav", Then::replaceByLink },
        { "Gone/Deep/er/f.wav", Then::stop },
        { "NeverStarted/g.wav", Then::write },
    };

    juce::StringArray inputs, bases;
    std::map<juce::String, Then> thenFor;

    for (const auto& c : cases)
    {
        inputs.add (source.getChildFile (c.input).getFullPathName());
        bases.add (source.getFullPathName());
        thenFor[source.getChildFile (c.input).getFullPathName()] = c.then;
    }

    std::atomic<bool> stop { false };
    bool linkMade = false; // Wine makes no links to folders
    const auto convert = [&] (juce::AudioFormatManager&, const FilePath& input, const FilePath& output, ConversionObserver& observer)
    {
        if (! observer.prepareOutputFolder (output.getParent()))
            return ConversionResult { {}, ConversionOutcome::cannotCreateOutputFolder };

        const auto made = output.getParent().toFile();

        switch (thenFor.at (input.toFile().getFullPathName()))
        {
            case Then::write:
                output.toFile().replaceWithText ("output");
                return ConversionResult { output.toFile(), ConversionOutcome::written, 1000 };
            case Then::fail:
                return ConversionResult { {}, ConversionOutcome::writeFailed };
            case Then::replaceByLink:
                made.deleteRecursively();
                linkMade = elsewhere.createSymbolicLink (made, true);
                return ConversionResult { {}, ConversionOutcome::writeFailed };
            case Then::stop:
                stop = true;
                return ConversionResult { {}, ConversionOutcome::stopped };
        }

        return ConversionResult {};
    };

    RecordingOwner owner;
    const auto batch = std::make_shared<BatchRun> (
        inputs, bases, BatchRun::Settings { 22050, 16, 1, out.getFullPathName() }, owner, [&stop]
        { return stop.load(); },
        convert);
    batch->run (1);

    ASSERT_EQ (owner.getTally().notStarted, 1);

    juce::StringArray left;
    for (const auto& entry : juce::RangedDirectoryIterator (out, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        left.add (entry.getFile().getRelativePathFrom (out).replaceCharacter ('\\', '/') + (entry.getFile().isSymbolicLink() ? " (link)" : ""));
    left.sort (false);

    juce::StringArray expected { "Before", "Before/Empty", "Kept", "Kept/CD1", "Kept/CD1/a_22050_16_1.wav" };

    // A link put where a folder was made is no folder to remove, nor what
    // holds it.
    if (linkMade)
        expected.addArray ({ "Linked", "Linked/Deep (link)" });

    EXPECT_EQ (left.joinIntoString (", "), expected.joinIntoString (", "));
    EXPECT_TRUE (elsewhere.isDirectory());
}

// With more files than run at once, the one that takes longest starts
// first, weighed by its size and kind (a byte of MP3 is far more work than
// a byte of WAV); a chain's files weigh together and still run in list
// order; the log keeps the list's order whatever the start order.
TEST (BatchRun, TheLongestWorkStartsFirstAndTheLogKeepsTheListsOrder)
{
    TemporaryFolder folder;
    struct Input
    {
        const char* name;
        int kib; // -1: no such file
    };

    const Input listed[] = {
        { "small.wav", 100 },
        { "big.wav", 900 },
        { "pair.wav", 300 },
        { "song.MP3", 100 },
        { "gone.wav", -1 },
        { "mid.flac", 200 },
        { "pair.flac", 300 },
    };

    juce::StringArray inputs;

    for (const auto& input : listed)
    {
        const auto file = folder.getChildFile (input.name);
        inputs.add (file.getFullPathName());

        if (input.kib >= 0)
            file.replaceWithData (juce::MemoryBlock ((size_t) input.kib * 1024, true).getData(), (size_t) input.kib * 1024);
    }

    struct Case
    {
        BatchRun::StartOrder order;
        juce::StringArray started; // pair.flac is refused (pair.wav has its output name) without a start
    };

    const Case cases[] = {
        { BatchRun::StartOrder::listed, { "small.wav", "big.wav", "pair.wav", "song.MP3", "gone.wav", "mid.flac" } },
        // Work: song 100 × 30, the pair 300 + 300 × 3.5, big 900, mid 200 × 3.5, small 100, gone the least.
        { BatchRun::StartOrder::largestFirst, { "song.MP3", "pair.wav", "big.wav", "mid.flac", "small.wav", "gone.wav" } },
    };

    std::optional<juce::StringArray> firstLines;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order == BatchRun::StartOrder::listed ? "listed" : "largest first");
        juce::StringArray started;
        const auto convert = [&started] (juce::AudioFormatManager&, const FilePath& input, const FilePath&, ConversionObserver&)
        {
            started.add (input.toFile().getFileName());
            return ConversionResult { {}, ConversionOutcome::written, 1000 };
        };

        BatchRun::setStartOrder (c.order);
        RecordingOwner owner;
        const auto batch = std::make_shared<BatchRun> (
            inputs, juce::StringArray(), BatchRun::Settings { 22050, 16, 1 }, owner, []
            { return false; },
            convert);
        batch->run (1);
        BatchRun::setStartOrder (BatchRun::StartOrder::largestFirst);

        EXPECT_EQ (started, c.started);
        const auto lines = owner.getLines();
        ASSERT_EQ (lines.size(), inputs.size());

        for (int i = 0; i < inputs.size(); ++i)
            EXPECT_TRUE (lines[i].startsWith (inputs[i] + "    ")) << lines[i];

        if (firstLines.has_value())
            EXPECT_EQ (lines, *firstLines);

        firstLines = lines;
    }
}
