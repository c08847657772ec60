#include "ConsoleReport.h"

#include "AudioFormats.h"
#include "DisplayText.h"
#include "InterruptFlag.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

ConsoleReport::ConsoleReport (std::FILE* outputStream, std::FILE* progressStream, bool asJson, bool withProgress, JournalFile* journalFile, bool onlyLooking)
    : output (outputStream), progress (progressStream), json (asJson), showProgress (withProgress), journal (journalFile), dryRun (onlyLooking)
{
    registerAudioFormats (formats);
}

ConsoleReport::~ConsoleReport()
{
    flush();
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
}

void ConsoleReport::writeLine (const std::string& text)
{
    const std::lock_guard<std::mutex> guard (writing);
    clearProgressLine();
    std::fwrite (text.data(), 1, text.size(), output);
    std::fputc ('\n', output);
}

namespace
{
// The entry this conversion thread is converting, for pauseMidFileForTests.
thread_local juce::String entryOfThisThread;
} // namespace

void ConsoleReport::setEntryStarted (const juce::String& entry)
{
    entryOfThisThread = entry;
    const std::lock_guard<std::mutex> guard (writing);
    inProgress = entry;
}

void ConsoleReport::setProgress (int, int, double fractionInProgress)
{
    if (fractionInProgress > 0.0)
        pauseMidFileForTests();

    if (! showProgress)
        return;

    const std::lock_guard<std::mutex> guard (writing);
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // A few times a second is all a terminal can show.
    if (now - lastProgressMs < 200.0)
        return;

    lastProgressMs = now;
    std::fflush (output);

    // The entry comes shown, its control characters escaped.
    const auto name = inProgress.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto text = juce::String (reported.load()) + " done, converting " + name;
    std::fprintf (progress, "\r\033[K%s", text.toRawUTF8());
    std::fflush (progress);
    progressShown = true;
}

void ConsoleReport::pauseMidFileForTests()
{
    // The tests of an interrupt cannot time a signal to land mid-file on a
    // machine of any speed: where they name a file here, the first file to
    // get under way creates it and waits for the signal; with a name in
    // SONDREL_TEST_PAUSE_ONLY_IN, the first one whose entry ends with it.
    static const auto marker = juce::SystemStats::getEnvironmentVariable ("SONDREL_TEST_PAUSE_MID_FILE", {});
    static const auto onlyIn = juce::SystemStats::getEnvironmentVariable ("SONDREL_TEST_PAUSE_ONLY_IN", {});
    static std::atomic<bool> paused { false };

    if (marker.isEmpty() || ! juce::File::isAbsolutePath (marker) || ! entryOfThisThread.endsWith (onlyIn) || paused.exchange (true))
        return;

    juce::File (marker).create();

    for (int waited = 0; InterruptFlag::signalNumber() == 0 && waited < 20000; waited += 5)
        juce::Thread::sleep (5);
}

void ConsoleReport::clearProgressLine()
{
    if (! progressShown)
        return;

    std::fputs ("\r\033[K", progress);
    std::fflush (progress);
    progressShown = false;
}

void ConsoleReport::flush()
{
    const std::lock_guard<std::mutex> guard (writing);
    clearProgressLine();
    std::fflush (output);
}
