/*
 * Drives the converter panel as a user would and checks what the widgets, the log and the worker
 * make of it. Text in the input editor is split into entries, a click on the start button hands
 * them to writeThread, reports collect in a BatchMailbox, and a tick moves them into the widgets.
 * The first two tests take the splitter and the mailbox alone, the others go through the panel. A
 * full batch keeps one order: fill the editor, trigger the click, run the messages, wait for the
 * end, then look at the result.
 */
#include "PanelTestSupport.h"

TEST (PanelEntries, TextSplitsIntoTrimmedLines)
{
    struct Case
    {
        const char* text;
        std::vector<const char*> entries;
    };

    // Blank lines at either end vanish, but one between two paths stays as an empty entry: the
    // fourth text gives three entries, the middle one "". Spaces inside a path are kept, and a
    // carriage return before the newline is trimmed away.
    const Case cases[] = {
        { "", {} },
        { "  \n \n", {} },
        { "/a/one.wav", { "/a/one.wav" } },
        { "/a/one.wav\n\n  /b/two.flac  \n", { "/a/one.wav", "", "/b/two.flac" } },
        { "\n/a/one.wav\n", { "/a/one.wav" } },
        { "/a/x y.wav\r\n/b/z.wav", { "/a/x y.wav", "/b/z.wav" } },
    };

    for (const auto& c : cases)
    {
        const auto entries = MainContentComponent::splitEntries (c.text);
        // The sizes must agree before the loop runs, since it counts by the actual entries but
        // indexes the expected ones.
        ASSERT_EQ (entries.size(), (int) c.entries.size()) << c.text;
        for (int i = 0; i < entries.size(); ++i)
            EXPECT_EQ (entries[i], c.entries[(size_t) i]);
    }
}

TEST (BatchMailbox, HandsOverWhatTheWorkerPostedInOrderAndOnce)
{
    BatchMailbox mailbox;
    using Kind = LogLine::Kind;

    // With nothing posted, a take still returns a value: run state -1 means that no state is
    // waiting.
    auto reports = mailbox.take (10);
    EXPECT_EQ (reports.runState, -1);
    EXPECT_TRUE (reports.lines.isEmpty());
    EXPECT_FALSE (reports.hasTally);

    // Posted from another thread, as the worker does.
    juce::WaitableEvent posted;
    // The signal comes last, so once the wait below succeeds the three lines and the state are
    // already in the mailbox.
    juce::Thread::launch ([&]
                          {
                              mailbox.appendLog ("first", Kind::written);
                              mailbox.appendLog ("second", Kind::failed);
                              mailbox.appendLog ("third", Kind::unchanged);
                              mailbox.setRunState (Converting);
                              posted.signal(); });
    ASSERT_TRUE (posted.wait (5000));

    // A bounded take leaves the rest waiting, and says so; the state comes
    // with the first take after it was posted.
    reports = mailbox.take (2);
    EXPECT_EQ (reports.runState, Converting);
    EXPECT_EQ (reports.lines, juce::StringArray ("first", "second"));
    EXPECT_EQ (reports.kinds, (std::vector<Kind> { Kind::written, Kind::failed }));
    // Three lines were posted and two taken, so "third" is still waiting.
    EXPECT_TRUE (reports.moreLines);

    BatchTally tally;
    tally.written = 1;
    // Queued behind "third", which the bounded take left, so the next take must return the old
    // line before the new one.
    mailbox.appendLog ("summary", Kind::summary);
    mailbox.setTally (tally);
    mailbox.setRunState (Finished);

    reports = mailbox.take (10);
    EXPECT_EQ (reports.runState, Finished);
    EXPECT_EQ (reports.lines, juce::StringArray ("third", "summary"));
    EXPECT_EQ (reports.kinds, (std::vector<Kind> { Kind::unchanged, Kind::summary }));
    EXPECT_FALSE (reports.moreLines);
    ASSERT_TRUE (reports.hasTally);
    EXPECT_EQ (reports.tally.written, 1);

    // Nothing is handed over twice.
    reports = mailbox.take (10);
    EXPECT_EQ (reports.runState, -1);
    EXPECT_TRUE (reports.lines.isEmpty());
    EXPECT_FALSE (reports.hasTally);

    // Progress is read, not taken; clear starts a batch afresh.
    mailbox.setProgress (3, 7, 0.5);
    mailbox.setWorkDone (0.25);
    mailbox.setEntryStarted ("/music/a.flac");
    auto progress = mailbox.getProgress();
    EXPECT_EQ (progress.entriesDone, 3);
    EXPECT_EQ (progress.entriesTotal, 7);
    EXPECT_EQ (progress.workDone, 0.25);
    EXPECT_EQ (progress.entryStarted, "/music/a.flac");
    // A second read gives the same figures, unlike a second take.
    EXPECT_EQ (mailbox.getProgress().entriesDone, 3);

    // Left untaken on purpose: clear must drop waiting lines too, or this one would turn up in the
    // next batch's log.
    mailbox.appendLog ("stale", Kind::written);
    mailbox.clear (12);
    progress = mailbox.getProgress();
    EXPECT_EQ (progress.entriesDone, 0);
    EXPECT_EQ (progress.entriesTotal, 12);
    // Work done goes back to -1.0, not 0.0, which keeps "no share reported yet" apart from a real
    // share of zero.
    EXPECT_EQ (progress.workDone, -1.0);
    EXPECT_TRUE (progress.entryStarted.isEmpty());
    EXPECT_TRUE (mailbox.take (10).lines.isEmpty());
}

TEST_F (PanelTest, WorkerReportsReachTheWidgetsAtTheNextTick)
{
    // A tick with an empty mailbox leaves the panel idle.
    tick();
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Start");
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "");
    EXPECT_TRUE (ui (*panel).addFileButton->isEnabled());

    // The reports are posted straight into the session's mailbox, so this test needs no audio file
    // and no running batch.
    panel->getSession().getReports().appendLog ("first", LogLine::Kind::written);
    panel->getSession().getReports().appendLog ("second", LogLine::Kind::written);
    panel->getSession().getReports().setRunState (Converting);

    // Nothing shows before the tick: the worker never touches a widget.
    EXPECT_EQ (ui (*panel).outputLogEditor->getText(), "");

    tick();
    // Each line is put in with a newline before it, which is why the log text starts with an empty
    // line.
    EXPECT_EQ (ui (*panel).outputLogEditor->getText(), "\nfirst\nsecond");
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Stop");
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "converting");
    // What the batch was started from is locked while it runs. The start button has to stay
    // enabled, because it is now the way to stop.
    EXPECT_FALSE (ui (*panel).addFileButton->isEnabled());
    EXPECT_FALSE (ui (*panel).inputFilesEditor->isEnabled());
    EXPECT_FALSE (ui (*panel).clearInputButton->isEnabled());
    EXPECT_FALSE (ui (*panel).outputFolderRow->getBox().isEnabled());
    EXPECT_FALSE (ui (*panel).outputFolderRow->getOpenButton().isEnabled());
    EXPECT_TRUE (ui (*panel).startButton->isEnabled());
    EXPECT_TRUE (ui (*panel).progressBar->isVisible());

    // The closing words and the status follow from the tally: three written and nothing else
    // counted gives "all done".
    BatchTally tally;
    tally.written = 3;
    panel->getSession().getReports().appendLog ("third", LogLine::Kind::written);
    panel->getSession().getReports().setTally (tally);
    panel->getSession().getReports().setRunState (Finished);
    tick();
    EXPECT_EQ (ui (*panel).outputLogEditor->getText(),
               "\nfirst\nsecond\nthird\n\nall done!\nYou can check then output files and close this application.");
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Start");
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "all done");
    EXPECT_TRUE (ui (*panel).addFileButton->isEnabled());
    EXPECT_TRUE (ui (*panel).inputFilesEditor->isEnabled());
    EXPECT_TRUE (ui (*panel).outputFolderRow->getBox().isEnabled());
    EXPECT_FALSE (ui (*panel).progressBar->isVisible());

    // A quiet tick changes nothing.
    tick();
    // The Finished state was taken by the tick before, so this one finds no new state and must
    // leave the status standing.
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "all done");
}

TEST_F (PanelTest, StartWithNothingEndsSayingSo)
{
    // Only blanks and newlines, which split into no entries at all.
    ui (*panel).inputFilesEditor->setText (" \n\n ");
    ui (*panel).startButton->triggerClick();
    // triggerClick only posts the click, so the panel does not see it until the messages have run.
    runMessages();
    waitForBatchEnd();

    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Start");
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "nothing to convert");
    // The phrase comes twice: once as the summary line in the log, then after an empty line as the
    // closing words.
    EXPECT_EQ (ui (*panel).outputLogEditor->getText(), "\nnothing to convert\n\nNothing to convert.");
    EXPECT_TRUE (writeThread.inputFiles.isEmpty());
}

TEST_F (PanelTest, StartHandsTheWorkerTheEntriesAndSettings)
{
    TemporaryFolder folder;
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();

    ui (*panel).inputFilesEditor->setText (missing + "\n" + missing + "\n\nrelative.wav\n");
    // Without a notification no change listener hears of these choices, so the values checked
    // below have to be read from the boxes themselves.
    ui (*panel).sampleRateBox->setSelectedItemIndex (5, juce::dontSendNotification);
    ui (*panel).bitDepthBox->setSelectedItemIndex (2, juce::dontSendNotification);
    ui (*panel).channelBox->setSelectedItemIndex (1, juce::dontSendNotification);

    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    EXPECT_EQ (writeThread.sampleRate, 48000);
    EXPECT_EQ (writeThread.bitsPerSample, 24);
    EXPECT_EQ (writeThread.numChannels, 2);

    juce::StringArray lines;
    lines.addLines (ui (*panel).outputLogEditor->getText());

    // The duplicate is dropped, the blank entry gives no line, and the
    // relative path is refused rather than guessed.
    ASSERT_GE (lines.size(), 3);
    // The log opens with a newline, so the first entry's line is at index 1.
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], missing + "    not converted: there is no such file");
    EXPECT_EQ (lines[2], "relative.wav    not converted: not a full path");
    EXPECT_EQ (lines[3], "not converted: 2");
    EXPECT_EQ (lines[4], "");
    EXPECT_EQ (lines[5], "2 files were not converted; see the log.");
    // A StringArray gives an empty string for an index past its end, so only the count proves that
    // the empty line at index 4 is really there.
    EXPECT_EQ (lines.size(), 6);
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "done: 2 not converted");
}

TEST_F (PanelTest, BatchEndsWithItsSummaryAndAnHonestStatus)
{
    TemporaryFolder folder;
    const auto one = PanelTest::writeShortWav (folder.getChildFile ("one.wav")).getFullPathName();
    const auto two = PanelTest::writeShortWav (folder.getChildFile ("two.wav")).getFullPathName();
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();

    struct Case
    {
        juce::StringArray entries;
        const char* summary;
        const char* status;
        const char* closing;
    };

    // Run in this order: the third finds the first's output there. The
    // closing words are the all-done text only when all is done.
    const Case cases[] = {
        { { one, two }, "written: 2", "all done", "all done!\nYou can check then output files and close this application." },
        { { missing, one }, "already there: 1, not converted: 1", "done: 1 already there, 1 not converted", "1 file was not converted; see the log.\n1 output was already there and was left as it was; see the log." },
        { { one }, "already there: 1", "done: 1 already there", "1 output was already there and was left as it was; see the log." },
    };

    juce::StringArray logs;

    // The folder and the settings stay the same between rounds, so the later batches aim at the
    // output names the first one took.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.summary);
        ui (*panel).inputFilesEditor->setText (c.entries.joinIntoString ("\n"));
        ui (*panel).startButton->triggerClick();
        runMessages();
        waitForBatchEnd();

        juce::StringArray lines;
        lines.addLines (ui (*panel).outputLogEditor->getText());
        // The log holds the opening empty line, one line for each entry, then the summary. With
        // two entries the summary is at index 3, so at least four lines are needed.
        ASSERT_GE (lines.size(), c.entries.size() + 2);
        EXPECT_EQ (lines[c.entries.size() + 1], c.summary);
        EXPECT_EQ (ui (*panel).statusLabel->getText(), c.status);
        EXPECT_TRUE (ui (*panel).outputLogEditor->getText().endsWith (c.summary + juce::String ("\n\n") + c.closing)) << ui (*panel).outputLogEditor->getText();
        // The first and the last place of the closing words are the same, so they were added only
        // once.
        EXPECT_EQ (ui (*panel).outputLogEditor->getText().indexOf (c.closing), ui (*panel).outputLogEditor->getText().lastIndexOf (c.closing));
        // Kept here because the next start empties the log.
        logs.add (ui (*panel).outputLogEditor->getText());
    }

    // A line that wrote nothing has no arrow; the one for a taken name
    // points at what is there.
    const auto log = logs[1];
    // Both lines are from the second batch, the one with the missing file and the taken name. The
    // newlines around each text make the whole line match, not a part of it.
    EXPECT_TRUE (log.contains ("\n" + missing + "    not converted: there is no such file\n"));
    EXPECT_TRUE (log.contains ("\n" + one + "    =>    " + folder.getChildFile ("one_44100_16_1.wav").getFullPathName() + "    exists not convert\n"));
}

TEST_F (PanelTest, SecondBatchStartsWithAnEmptyLog)
{
    // A relative path is refused without any file being opened, which gives a short batch that
    // still leaves lines and closing words in the log.
    ui (*panel).inputFilesEditor->setText ("relative-one.wav");
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();
    EXPECT_TRUE (ui (*panel).outputLogEditor->getText().contains ("relative-one.wav"));

    ui (*panel).inputFilesEditor->setText ("relative-two.wav");
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    const auto log = ui (*panel).outputLogEditor->getText();
    EXPECT_FALSE (log.contains ("relative-one.wav"));
    EXPECT_TRUE (log.startsWith ("\nrelative-two.wav    "));
    // The closing words may stand there once only; a second copy would be left from the first
    // batch.
    EXPECT_EQ (log.indexOf ("see the log."), log.lastIndexOf ("see the log."));
}

TEST_F (PanelTest, StopWhileRunningShowsStopping)
{
    TemporaryFolder folder;
    const auto input = writeLongWav (folder.getChildFile ("long.wav"));
    // The conversion has to last long enough to be still going when the stop is asked for.
    chooseSlowSettings (input);
    ui (*panel).startButton->triggerClick();
    runMessages();
    // The button takes its "Stop" label from the posted state, which is applied at a tick.
    tick();

    // Had the batch already ended, the press below would start a new one instead of stopping this
    // one.
    ASSERT_TRUE (writeThread.isThreadRunning());
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Stop");

    // Called directly: letting messages run would also let the panel's own
    // timer apply the end of the batch before we look.
    panel->buttonClicked (ui (*panel).startButton.get());
    // No tick has passed since the press, so the click handler itself set this label. The inputs
    // stay locked until the worker has really ended.
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Stopping");
    EXPECT_FALSE (ui (*panel).inputFilesEditor->isEnabled());

    waitForBatchEnd();
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Start");
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "stopped");
    // A stopped file counts as not converted, and the closing words give the share that was
    // finished.
    EXPECT_TRUE (ui (*panel).outputLogEditor->getText().endsWith ("    stopped, nothing written\nnot converted: 1\n\nStopped: 0 of 1 files converted."));
    // Only the input is left: a stopped conversion leaves no partial output behind.
    EXPECT_EQ (folder.listNames(), juce::StringArray { "long.wav" });
}

TEST_F (PanelTest, DestroyingThePanelStopsItsBatch)
{
    TemporaryFolder folder;
    const auto input = writeLongWav (folder.getChildFile ("long.wav"));
    chooseSlowSettings (input);
    ui (*panel).startButton->triggerClick();
    runMessages();
    // Without a running worker the checks below would pass without proving anything.
    ASSERT_TRUE (writeThread.isThreadRunning());

    // The worker object outlives the panel, so the panel must stop it and clear its owner pointer;
    // otherwise the worker could call into a destroyed panel.
    panel = nullptr;
    EXPECT_FALSE (writeThread.isThreadRunning());
    EXPECT_EQ (writeThread.owner, nullptr);
    EXPECT_EQ (folder.listNames(), juce::StringArray { "long.wav" });
}
