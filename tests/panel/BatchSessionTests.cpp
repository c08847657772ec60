#include "BatchTracker.h"
#include "DisplayText.h"
#include "EntryPath.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using State = EntryMark::State;

/** A tracker of entries given as (text, line) pairs. */
BatchTracker trackerOf (std::initializer_list<std::pair<const char*, int>> entries)
{
    juce::StringArray texts;
    std::vector<int> lines;

    for (const auto& [text, line] : entries)
    {
        texts.add (text);
        lines.push_back (line);
    }

    BatchTracker tracker;
    tracker.begin (texts, lines);
    return tracker;
}

/** The English texts, as the window has them. */
class BatchTrackerTest : public ::testing::Test
{
protected:
    BatchTrackerTest() { juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (EmbeddedData::languageEN_txt), false)); }
    ~BatchTrackerTest() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

/** The marks of lines 0 to count - 1 as the tracker gives them now. */
std::vector<State> statesOf (const BatchTracker& tracker, int count)
{
    std::vector<State> states;
    for (int line = 0; line < count; ++line)
        states.push_back (tracker.markOf (line).state);
    return states;
}
} // namespace

// Ten short files finish behind a long one: the counter counts them as they
// end, whatever their order, and only the files still in flight are named.
TEST_F (BatchTrackerTest, CountsFinishedEntriesInAnyOrderAndNamesOnlyThoseInFlight)
{
    auto tracker = trackerOf ({ { "/m/long.flac", 0 }, { "/m/a.wav", 1 }, { "/m/b.wav", 2 }, { "/m/c.wav", 3 } });

    for (const auto* name : { "/m/long.flac", "/m/a.wav", "/m/b.wav" })
        tracker.entryStarted (name);

    tracker.entryEnded ("/m/b.wav", ConversionOutcome::written, true);
    tracker.entryEnded ("/m/a.wav", ConversionOutcome::written, true);
    tracker.entryStarted ("/m/c.wav");
    tracker.entryEnded ("/m/c.wav", ConversionOutcome::noSuchFile, true);

    EXPECT_EQ (tracker.entriesEnded(), 3);
    EXPECT_EQ (tracker.namesInFlight(), juce::StringArray { "long.flac" });

    tracker.entryEnded ("/m/long.flac", ConversionOutcome::written, true);
    EXPECT_EQ (tracker.entriesEnded(), 4);
    EXPECT_TRUE (tracker.namesInFlight().isEmpty());
}

// A folder's line shows what its files come to: any failure first, then
// converting while any is still to do, then how they ended.
TEST_F (BatchTrackerTest, AFolderLineAggregatesItsEntries)
{
    struct Step
    {
        const char* entry;
        bool ends;
        ConversionOutcome outcome;
        State folderLine;
    };

    const Step steps[] = {
        { "/f/1.wav", false, {}, State::converting },
        { "/f/1.wav", true, ConversionOutcome::written, State::converting }, // the others still wait
        { "/f/2.wav", true, ConversionOutcome::alreadyInTargetForm, State::converting },
        { "/f/3.wav", true, ConversionOutcome::written, State::written },
    };

    auto tracker = trackerOf ({ { "/f/1.wav", 1 }, { "/f/2.wav", 1 }, { "/f/3.wav", 1 }, { "/g/x.wav", 3 } });
    EXPECT_EQ (statesOf (tracker, 4), (std::vector<State> { State::none, State::waiting, State::none, State::waiting }));

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.entry);
        if (step.ends)
            tracker.entryEnded (step.entry, step.outcome, true);
        else
            tracker.entryStarted (step.entry);
        EXPECT_EQ (tracker.markOf (1).state, step.folderLine);
    }

    // Its share counts its finished files.
    auto second = trackerOf ({ { "/f/1.wav", 0 }, { "/f/2.wav", 0 }, { "/f/3.wav", 0 }, { "/f/4.wav", 0 } });
    second.entryStarted ("/f/1.wav");
    second.entryEnded ("/f/1.wav", ConversionOutcome::written, true);
    second.entryStarted ("/f/2.wav");
    second.setFractionInFlight (0.5);
    EXPECT_EQ (second.markOf (0).state, State::converting);
    EXPECT_FLOAT_EQ (second.markOf (0).share, 0.375f);

    // One failure marks the whole line, with its reason, while the rest go on.
    second.entryEnded ("/f/2.wav", ConversionOutcome::damagedInput, true);
    second.entryStarted ("/f/3.wav");
    const auto failed = second.markOf (0);
    EXPECT_EQ (failed.state, State::notConverted);
    EXPECT_EQ (failed.reason, TRANS (getOutcomeReasonKey (ConversionOutcome::damagedInput)));
    EXPECT_TRUE (failed.reason.isNotEmpty());

    // Of two inputs with one output name, the later names the other, as its log line does.
    auto clash = trackerOf ({ { "/a/x.wav", 0 } });
    clash.entryEnded ("/a/x.wav", ConversionOutcome::sameOutputAsAnotherInput, true, "/b/x.wav");
    EXPECT_EQ (clash.markOf (0).reason, "not converted: another input has the same output name: /b/x.wav");

    // A Stop leaves what never ended stopped; the failure still shows.
    auto stopped = trackerOf ({ { "/s/1.wav", 0 }, { "/s/2.wav", 1 }, { "/s/3.wav", 2 } });
    stopped.entryStarted ("/s/1.wav");
    stopped.entryEnded ("/s/1.wav", ConversionOutcome::written, true);
    stopped.entryStarted ("/s/2.wav");
    stopped.entryEnded ("/s/2.wav", ConversionOutcome::stopped, true);
    stopped.entryEnded ("/s/3.wav", ConversionOutcome::stopped, false);
    stopped.finish();
    EXPECT_EQ (statesOf (stopped, 3), (std::vector<State> { State::written, State::stopped, State::stopped }));
    second.finish();
    EXPECT_EQ (second.markOf (0).state, State::notConverted);
}

// The worker names an entry as shown (a URI as its path) and its start with
// control characters escaped; a file listed twice is converted once and
// marks both lines.
TEST_F (BatchTrackerTest, FindsEntriesByTheNamesTheWorkerGives)
{
#if JUCE_WINDOWS
    // Windows names are UTF-16: none needs its bytes in a URI.
    const juce::String uri ("/m/cafe.wav");
    const auto shown = uri;
#else
    const auto bytes = FilePath::fromBytes (std::string ("/m/caf\xe9.wav"));
    const auto uri = bytes.toEntryText();
    ASSERT_TRUE (uri.startsWith ("file:"));
    const auto shown = bytes.toDisplayText();
#endif
    const juce::String control ("/m/tab\there.wav");

    juce::StringArray texts { uri, control, "/m/twice.wav", "/m/twice.wav" };
    BatchTracker tracker;
    tracker.begin (texts, { 0, 1, 2, 4 });
    tracker.takeChangedMarks();

    tracker.entryStarted (DisplayText::escapeControls (control));
    tracker.entryEnded (shown, ConversionOutcome::written, true);
    tracker.entryEnded ("/m/twice.wav", ConversionOutcome::outputExists, true);

    EXPECT_EQ (statesOf (tracker, 5), (std::vector<State> { State::written, State::converting, State::alreadyThere, State::none, State::alreadyThere }));

    // Each changed line once, in order.
    const auto changed = tracker.takeChangedMarks();
    std::vector<int> lines;
    for (const auto& [line, mark] : changed)
        lines.push_back (line);
    EXPECT_EQ (lines, (std::vector<int> { 0, 1, 2, 4 }));
    EXPECT_TRUE (tracker.takeChangedMarks().empty());
}

TEST_F (BatchTrackerTest, ClosingTextTellsWhatNeedsAttention)
{
    struct Case
    {
        int written, alreadyThere, exists, notConverted, stoppedEntries, notStarted;
        const char* expected;
    };

    const Case cases[] = {
        { 3, 2, 0, 0, 0, 0, "all done!\nYou can check then output files and close this application." },
        { 0, 4, 0, 0, 0, 0, "all done!\nYou can check then output files and close this application." },
        { 0, 0, 0, 0, 0, 0, "Nothing to convert." },
        { 6, 0, 0, 7, 0, 0, "7 files were not converted; see the log." },
        { 1, 0, 0, 1, 0, 0, "1 file was not converted; see the log." },
        { 0, 0, 0, 99975, 0, 0, "99975 files were not converted; see the log." },
        { 5, 0, 0, 1, 1, 6, "Stopped: 5 of 12 files converted." },
        { 5, 0, 0, 3, 1, 4, "Stopped: 5 of 12 files converted.\n2 files were not converted; see the log." },
        { 2, 0, 3, 0, 0, 0, "3 outputs were already there and were left as they were; see the log." },
        { 2, 0, 1, 1, 0, 0, "1 file was not converted; see the log.\n1 output was already there and was left as it was; see the log." },
    };

    for (const auto& c : cases)
    {
        BatchTally tally;
        tally.written = c.written;
        tally.alreadyThere = c.alreadyThere;
        tally.exists = c.exists;
        tally.notConverted = c.notConverted;
        tally.stoppedEntries = c.stoppedEntries;
        tally.notStarted = c.notStarted;
        EXPECT_EQ (BatchTracker::closingText (tally), juce::String (c.expected)) << c.expected;
    }
}

// Through the real worker: a folder's line, a blank line and a missing file,
// as the list shows them once the batch is over; a Stop leaves its line
// stopped; the next Start begins without the old marks.
TEST_F (PanelTest, TheInputListShowsWhatBecameOfEachLine)
{
    TemporaryFolder folder;
    const auto album = folder.getChildFile ("album");
    writeShortWav (album.getChildFile ("1.wav"));
    writeShortWav (album.getChildFile ("2.wav"));
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();

    ui (*panel).inputFilesEditor->setText ("\n" + album.getFullPathName() + "\n\n" + missing);
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    auto& list = *ui (*panel).inputFilesEditor;
    EXPECT_EQ (list.getLineMark (0).state, State::none);
    EXPECT_EQ (list.getLineMark (1).state, State::written);
    EXPECT_EQ (list.getLineMark (2).state, State::none);
    EXPECT_EQ (list.getLineMark (3).state, State::notConverted);
    EXPECT_EQ (list.getLineMark (3).reason, "not converted: there is no such file");

    const auto input = writeLongWav (folder.getChildFile ("long.wav"));
    chooseSlowSettings (input);
    ui (*panel).startButton->triggerClick();
    runMessages();
    EXPECT_EQ (list.getLineMark (3).state, State::none);
    ASSERT_TRUE (writeThread.isThreadRunning());
    panel->buttonClicked (ui (*panel).startButton.get());
    waitForBatchEnd();

    EXPECT_EQ (list.getLineMark (0).state, State::stopped);
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "stopped");
}

// The window hears that the worker is done at once (a quit question waits
// for it), but that the batch's end is shown only once its whole log is.
TEST_F (PanelTest, ListenersHearTheEndOfTheWorkFirstAndOfTheShowingOnceTheLogIsIn)
{
    struct Heard : BatchSession::Listener
    {
        void batchFinished() override { events.add ("finished"); }
        void batchShown() override { events.add ("shown"); }
        juce::StringArray events;
    } heard;

    auto& session = panel->getSession();
    session.addListener (&heard);
    auto& reports = session.getReports();

    for (int i = 0; i < 10005; ++i)
        reports.appendLog ("/m/" + juce::String (i) + ".wav    not converted: there is no such file", LogLine::Kind::failed);

    BatchTally tally;
    tally.notConverted = 10005;
    reports.setTally (tally);
    reports.setRunState (Finished);

    tick();
    EXPECT_EQ (heard.events, juce::StringArray { "finished" });
    EXPECT_FALSE (ui (*panel).outputLogEditor->getText().contains ("see the log."));

    tick();
    EXPECT_EQ (heard.events, juce::StringArray ({ "finished", "shown" }));
    EXPECT_TRUE (ui (*panel).outputLogEditor->getText().endsWith ("\n\n10005 files were not converted; see the log."));

    // Each once.
    tick();
    EXPECT_EQ (heard.events.size(), 2);
    session.removeListener (&heard);
}
