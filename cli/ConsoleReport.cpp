#include "ConsoleReport.h"

#include "AudioFormats.h"
#include "ConsoleTerminal.h"
#include "DisplayText.h"
#include "InterruptFlag.h"
#include "ProgressLine.h"
#include "TestListener.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

ConsoleReport::ConsoleReport (std::FILE* outputStream, std::FILE* progressStream, bool asJson, bool withProgress, JournalFile* journalFile, bool onlyLooking)
    : output (outputStream),
      progress (progressStream),
      json (asJson),
      showProgress (withProgress),
      journal (journalFile),
      dryRun (onlyLooking),
      outputOnTerminal (withProgress && ConsoleTerminal::takesControlCodes (fileno (outputStream)))
{
    registerAudioFormats (formats);
}

ConsoleReport::~ConsoleReport()
{
    finish (false);
}

const char* ConsoleReport::outcomeWord (const EntryReport& report)
{
    if (! report.started)
        return "not-started";

    switch (getOutcomeKind (report.outcome))
    {
        case OutcomeKind::written:
            return "written";
        case OutcomeKind::copied:
            return "copied";
        case OutcomeKind::alreadyThere:
            return "already-in-target-format";
        case OutcomeKind::exists:
            return "exists";
        case OutcomeKind::stopped:
            return "stopped";
        case OutcomeKind::notConverted:
        case OutcomeKind::outputFailure:
            return "not-converted";
    }

    return "not-converted";
}

const char* ConsoleReport::reasonCode (const EntryReport& report)
{
    return report.started ? getOutcomeReasonCode (report.outcome) : "not_started";
}

std::string ConsoleReport::toJson (const EntryReport& report, bool dryRun)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer (buffer);

    const auto string = [&writer] (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        writer.String (utf8.data(), (rapidjson::SizeType) utf8.size());
    };

    // A path that is no text is shown with U+FFFD, which no script can
    // open: its bytes follow in hex, so the JSON stays UTF-8.
    const auto bytesOf = [&writer] (const char* key, const FilePath& path)
    {
        if (path.isEmpty() || path.isText())
            return;

        static constexpr const char* hex = "0123456789abcdef";
        std::string digits;

        for (const auto byte : path.getBytes())
            digits += { hex[(unsigned char) byte >> 4], hex[(unsigned char) byte & 15] };

        writer.Key (key);
        writer.String (digits.data(), (rapidjson::SizeType) digits.size());
    };

    const auto reason = report.started ? juce::String (getOutcomeReasonKey (report.outcome)) : juce::String ("not started: stopped");
    const auto written = report.started && report.outcome == ConversionOutcome::written;

    writer.StartObject();
    writer.Key ("input");
    string (report.input);
    bytesOf ("input_bytes", report.inputPath);
    writer.Key ("output");
    if (report.output.isNotEmpty())
        string (report.output);
    else
        writer.Null();
    bytesOf ("output_bytes", report.outputPath);
    writer.Key ("outcome");
    writer.String (dryRun && written ? "free" : outcomeWord (report));
    writer.Key ("reason");
    if (written)
        writer.Null();
    else
        string (reason);
    writer.Key ("reason_code");
    writer.String (reasonCode (report));
    if (report.sameOutputAs.isNotEmpty())
    {
        writer.Key ("same_output_as");
        string (report.sameOutputAs);
    }
    writer.Key ("frames");
    writer.Int64 (written ? report.frames : 0);
    writer.Key ("seconds");
    writer.Double (written && report.sampleRate > 0 ? (double) report.frames / report.sampleRate : 0.0);
    writer.EndObject();

    return { buffer.GetString(), buffer.GetSize() };
}

void ConsoleReport::appendLog (const juce::String& line, LogLine::Kind kind)
{
    // Counted across batches, the summary of each batch left out: the
    // command line's output is one line per entry.
    if (kind == LogLine::Kind::summary)
        return;

    ++reported;

    if (kind == LogLine::Kind::failed)
        ++notConverted;

    if (json)
        return;

    // A dry run's "written" is a name that is free.
    writeLine ((dryRun && kind == LogLine::Kind::written ? line + "    free" : line).toStdString());
}

void ConsoleReport::reportEntry (const EntryReport& report)
{
    if (report.started && BatchTally::isOutputFailure (report.outcome))
        ++outputsNotWritten;

    if (json)
        writeLine (toJson (report, dryRun));
}

void ConsoleReport::entryEnded (const EntryReport& report)
{
    // A failed line is told of once, at the end (JournalFile::anyFailed).
    if (journal != nullptr)
        journal->append (toJson (report, dryRun));

    if (! showProgress)
        return;

    const std::lock_guard<std::mutex> guard (writing);
    const auto index = inFlight.indexOf (DisplayText::escapeControls (report.input));

    if (index >= 0)
    {
        inFlight.remove (index);
        drawProgress();
    }
}

void ConsoleReport::writeLine (const std::string& text)
{
    const std::lock_guard<std::mutex> guard (writing);

    if (! (progressShown && outputOnTerminal))
    {
        ConsoleTerminal::write (output, text + "\n");
        return;
    }

    // The line is written over the progress line and only then is what is
    // left of that erased: the terminal never shows an empty line between.
    ConsoleTerminal::write (progress, "\r");
    std::fflush (progress);
    ConsoleTerminal::write (output, text + "\033[K\n");
    std::fflush (output);
    lastDrawn.clear();
    drawProgress();
}

namespace
{
// The entry this conversion thread is converting, for pauseMidFileForTests.
thread_local juce::String entryOfThisThread;

juce::String nameOf (const juce::String& entry)
{
    // The name alone, as in the window's bar: it says which file it is.
    const auto slash = entry.lastIndexOfChar ('/');
#if defined(_WIN32)
    const auto separator = juce::jmax (slash, entry.lastIndexOfChar ('\\'));
#else
    const auto separator = slash;
#endif
    return entry.substring (separator + 1);
}
} // namespace

void ConsoleReport::setEntryStarted (const juce::String& entry)
{
    entryOfThisThread = entry;

    if (! showProgress)
        return;

    const std::lock_guard<std::mutex> guard (writing);
    inFlight.add (entry);
    drawProgress();
}

void ConsoleReport::setWorkDone (double fractionOfBatch)
{
    workDone = fractionOfBatch;
}

void ConsoleReport::setTally (const BatchTally& tally)
{
    const std::lock_guard<std::mutex> guard (writing);
    runTally.addCounts (tally);
    entriesBefore += tally.total();
    entriesDone = entriesTotal = 0;
    workDone = 0.0;
    inFlight.clear();
}

void ConsoleReport::setProgress (int done, int total, double fractionInProgress)
{
    if (fractionInProgress > 0.0)
        pauseMidFileForTests();

    if (! showProgress)
        return;

    const std::lock_guard<std::mutex> guard (writing);
    const auto countChanged = done != entriesDone || total != entriesTotal;
    entriesDone = done;
    entriesTotal = total;

    // A few times a second is all a terminal can show; a file done or
    // begun is shown at once.
    if (countChanged || juce::Time::getMillisecondCounterHiRes() - lastProgressMs >= 200.0)
        drawProgress();
}

void ConsoleReport::drawProgress()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (startMs == 0.0)
        startMs = now;

    lastProgressMs = now;

    // A batch's share weighs its entries by their sizes; batches are
    // weighed by their entries, the sizes of those still to come unknown.
    ProgressLine::State state;
    state.entriesDone = entriesBefore + entriesDone;
    state.entriesKnown = entriesBefore + entriesTotal;
    state.shareOfWork = state.entriesKnown > 0 ? (entriesBefore + workDone.load() * entriesTotal) / state.entriesKnown : 0.0;
    timeLeft.add ((now - startMs) / 1000.0, state.shareOfWork);
    state.secondsLeft = timeLeft.secondsLeft();

    for (const auto& entry : inFlight)
        state.inFlight.add (nameOf (entry));

    // One column short of the width: a line that fills it leaves some
    // terminals' cursor past its end, where the next character wraps.
    const auto text = ProgressLine::make (state, ConsoleTerminal::columnsOf (fileno (progress)) - 1);

    if (progressShown && text == lastDrawn)
        return;

    // Drawn over the old line, the rest of which is erased after: never
    // an erase first, which flickers and leaves the line blank between.
    const auto line = "\r" + text.toStdString() + "\033[K";
    ConsoleTerminal::write (progress, line);
    std::fflush (progress);
    lastDrawn = text;
    progressShown = true;
}

void ConsoleReport::pauseMidFileForTests()
{
    // The tests of an interrupt cannot time a signal to land mid-file on a
    // machine of any speed: their listener may hold a file under way until
    // the signal comes.
    if (auto* listener = TestListener::get())
        listener->fileUnderWay (entryOfThisThread, []
                                { return InterruptFlag::signalNumber() != 0; });
}

void ConsoleReport::flush()
{
    const std::lock_guard<std::mutex> guard (writing);
    std::fflush (output);
}

void ConsoleReport::finish (bool withSummary)
{
    const std::lock_guard<std::mutex> guard (writing);
    std::fflush (output);

    if (withSummary)
    {
        const auto line = "sondrel-convert: " + summaryOf (runTally).toStdString();
        ConsoleTerminal::write (progress, progressShown ? "\r" + line + "\033[K\n" : line + "\n");
    }
    else if (progressShown)
    {
        ConsoleTerminal::write (progress, "\r\033[K");
    }

    std::fflush (progress);
    progressShown = false;
}

juce::String ConsoleReport::summaryOf (const BatchTally& tally)
{
    const auto status = tally.statusText();

    // "all done" and "stopped" say no count: the log's summary gives them.
    if (tally.total() > 0 && (tally.wasStopped() || tally.notDone() == 0))
        return status + " (" + tally.describe() + ")";

    return status;
}
