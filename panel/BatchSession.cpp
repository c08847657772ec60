#include "BatchSession.h"

#include "EntryPath.h"
#include "HID_Write_Thread.h"
#include "RunState.h"
#include "Wording.h"

#include <mutex>

/** The entries the walk found, with their lines: written on the walk's
    thread before the worker reports anything of them, read on the
    message thread. */
struct BatchSession::FoundEntries
{
    std::mutex lock;
    bool ready = false;
    bool taken = false;
    juce::StringArray paths;
    std::vector<int> lines;
};

BatchSession::BatchSession (const InputPaths& inputRules)
    : rules (inputRules)
{
}

BatchSession::~BatchSession()
{
    if (writeThread.owner == &mailbox)
    {
        writeThread.stopAndWait();
        writeThread.owner = nullptr;
    }
}

bool BatchSession::isRunning() const
{
    return writeThread.isThreadRunning() && writeThread.owner == &mailbox;
}

void BatchSession::stop()
{
    if (isRunning())
        writeThread.stopRequested = true;
}

void BatchSession::start (const Request& request)
{
    // The last batch has posted its end and is returning: let it go.
    if (writeThread.isThreadRunning())
        writeThread.waitForThreadToExit (-1);

    // Typed folders and file URIs become the files they name on the
    // worker's side, so that a huge tree, or a share that stopped
    // answering, never holds the window; the worker gets plain paths and
    // the progress counts files. Should a Stop leave the walk behind, each
    // line is reported as not started.
    juce::StringArray pieces, lines;
    std::vector<int> lineOfEntry;
    pieces.addTokens (request.inputText, "\n", {});

    for (int i = 0; i < pieces.size(); ++i)
    {
        const auto line = pieces[i].trim();

        if (line.isNotEmpty())
        {
            lines.add (InputPaths::toPath (line));
            lineOfEntry.push_back (i);
        }
    }

    mailbox.clear (walkingEntries);
    tracker.begin (lines, lineOfEntry);
    found = std::make_shared<FoundEntries>();
    tallyKnown = false;
    tally = {};
    pendingRunState = -1;
    finishTold = false;
    showing = true;
    startMs = juce::Time::getMillisecondCounterHiRes();
    timeLeft.reset();

    writeThread.findEntries = [paths = rules, text = request.inputText, folders = request.givenFolders, before = writeThread.inputFiles, found = found]
    {
        const auto foundHere = paths.forStart (text, folders);

        // Each entry's base folder stays at the entry's index.
        InputPaths::StartEntries entries;
        entries.paths = before;

        for (int i = 0; i < before.size(); ++i)
            entries.baseFolders.add ({});

        entries.paths.addArray (foundHere.paths);
        entries.baseFolders.addArray (foundHere.baseFolders);

        {
            const std::lock_guard<std::mutex> guard (found->lock);
            found->paths = entries.paths;
            found->lines.assign ((size_t) before.size(), -1);
            found->lines.insert (found->lines.end(), foundHere.lines.begin(), foundHere.lines.end());
            found->ready = true;
        }

        return entries;
    };

    writeThread.inputBaseFolders.clear();
    writeThread.inputFiles.addArray (lines);

    outputFolder = request.outputFolder;
    writeThread.outputFolder = outputFolder;
    writeThread.owner = &mailbox;
    writeThread.numChannels = request.numChannels;
    writeThread.sampleRate = request.sampleRate;
    writeThread.bitsPerSample = request.bitsPerSample;

    listeners.call ([] (Listener& l)
                    { l.batchStarted(); });

    if (! writeThread.isThreadRunning())
        writeThread.startThread();
}

void BatchSession::loadFoundEntries()
{
    if (found == nullptr)
        return;

    const std::lock_guard<std::mutex> guard (found->lock);

    if (found->ready && ! found->taken)
    {
        found->taken = true;
        tracker.setEntries (found->paths, found->lines);
        found->paths.clear();
        found->lines.clear();
    }
}

BatchSession::Snapshot BatchSession::tick (int maxLines)
{
    Snapshot snapshot;

    // The state comes with the lines posted before it, or word that more
    // are waiting; whatever the worker reported of an entry came after the
    // walk that found it.
    auto reports = mailbox.take (maxLines);
    loadFoundEntries();

    for (const auto& event : reports.entryEvents)
    {
        if (event.ended)
            tracker.entryEnded (event.entry, event.outcome, event.started, event.sameOutputAs);
        else
            tracker.entryStarted (event.entry);
    }

    if (reports.hasTally)
    {
        tally = reports.tally;
        tallyKnown = true;
    }

    if (reports.runState >= 0)
        pendingRunState = reports.runState;

    snapshot.lines = std::move (reports.lines);
    snapshot.kinds = std::move (reports.kinds);

    if (pendingRunState == Finished && ! finishTold)
    {
        finishTold = true;
        listeners.call ([] (Listener& l)
                        { l.batchFinished(); });
    }

    // The end of a batch shows once its whole log does.
    if (pendingRunState >= 0 && (pendingRunState != Finished || ! reports.moreLines))
    {
        snapshot.runState = std::exchange (pendingRunState, -1);

        if (snapshot.runState == Finished)
            endShown (snapshot);
    }

    if (showing)
        fillProgress (snapshot);

    snapshot.marks = tracker.takeChangedMarks();

    if (snapshot.runState == Finished)
        listeners.call ([] (Listener& l)
                        { l.batchShown(); });

    return snapshot;
}

void BatchSession::endShown (Snapshot& snapshot)
{
    showing = false;
    tracker.finish();

    snapshot.statusText = tallyKnown ? tally.statusText() : TRANS ("all done");
    snapshot.closingText = BatchTracker::closingText (tally);

    if (tally.firstWritten.isNotEmpty())
        snapshot.folderToOpen = outputFolder.isNotEmpty() ? juce::File (outputFolder) : EntryPath::toPath (tally.firstWritten).getParent().toFile();
}

void BatchSession::fillProgress (Snapshot& snapshot)
{
    const auto progress = mailbox.getProgress();
    const auto total = progress.entriesTotal;
    const auto done = tracker.entriesEnded();

    tracker.setFractionInFlight (progress.fractionInProgress);

    // The bar follows the work done, each file weighed by its size; without
    // weights, files count alike, those in progress by their fraction.
    if (progress.workDone >= 0.0)
        snapshot.progress = juce::jlimit (0.0, 1.0, progress.workDone);
    else
        snapshot.progress = total > 0 ? juce::jlimit (0.0, 1.0, (done + juce::jlimit (0.0, (double) juce::jmax (0, total - done), progress.fractionInProgress)) / total) : 0.0;

    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    timeLeft.add (elapsed, snapshot.progress);

    snapshot.showingProgress = true;
    snapshot.progressText = describeProgress (done, total, snapshot.progress, timeLeft.secondsLeft(), tracker.namesInFlight());
}

juce::String BatchSession::describeProgress (int entriesDone, int entriesTotal, double fractionOfWork, std::optional<double> secondsLeft, const juce::StringArray& namesInFlight)
{
    // Before the batch's first report, its folders are being walked.
    if (entriesTotal == walkingEntries)
        return TRANS ("looking for the files in the folders");

    auto text = TRANS ("converting") + " " + juce::String (entriesDone) + " / " + juce::String (entriesTotal);

    // The share of the work, so one long file shows that it moves.
    text = Wording::aside (text, juce::String ((int) std::floor (juce::jlimit (0.0, 1.0, fractionOfWork) * 100.0)) + "%");

    if (secondsLeft.has_value() && fractionOfWork < 1.0)
        text = Wording::list ({ text, TRANS ("%s left").replace ("%s", formatTimeLeft (*secondsLeft)) });

    // The names alone, the longest running first: the bar is too short for
    // paths, or for more than a name and a count.
    if (! namesInFlight.isEmpty() && entriesDone < entriesTotal)
    {
        text = Wording::labelled (text, namesInFlight[0]);

        if (namesInFlight.size() > 1)
            text << " +" << juce::String (namesInFlight.size() - 1);
    }

    return text;
}

juce::String BatchSession::formatTimeLeft (double seconds)
{
    const auto whole = (juce::int64) std::ceil (juce::jmax (0.0, seconds));
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;

    if (hours > 0)
        return juce::String::formatted ("%d:%02d:%02d", (int) hours, (int) minutes, (int) secs);

    return juce::String::formatted ("%d:%02d", (int) minutes, (int) secs);
}
