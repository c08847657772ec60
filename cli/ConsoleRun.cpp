#include "ConsoleRun.h"

#include "BatchRun.h"
#include "ConsoleReport.h"
#include "EntrySource.h"
#include "HID_Write_Thread.h"
#include "InterruptFlag.h"
#include "JournalFile.h"

#include <cstdlib>
#include <optional>

int ConsoleRun::run (const ConsoleOptions& options, int standardInput, std::FILE* output, std::FILE* errors, bool showProgress)
{
    const ParameterList parameters;
    const InputPaths inputPaths (parameters);
    std::optional<JournalFile> journal;

    if (! options.journal.empty())
    {
        journal.emplace (options.journal);

        // Not a file converted without its line in the journal.
        if (! journal->isOpen())
        {
            std::fprintf (errors, "sondrel-convert: the journal could not be opened: %s\n", journal->getOpenError().c_str());
            return outputsNotWrittenStatus;
        }
    }

    ConsoleReport report (output, errors, options.json, showProgress, journal ? &*journal : nullptr, options.dryRun);

    HID_Write_Thread worker;

    // A list read in batches is still one run: an output name claimed in
    // one batch is not free in the next.
    OutputClaims claims;
    worker.claims = &claims;
    InterruptFlag::install (worker.stopRequested);

    // A signal after the worker is gone must not reach it.
    struct Detach
    {
        ~Detach() { InterruptFlag::detach(); }
    } detachAtEnd;
    const auto interrupted = []
    { return InterruptFlag::signalNumber() != 0; };

    juce::String outputFolder;
    if (! options.outputFolder.empty())
    {
        outputFolder = EntrySource::absolutePathOf (options.outputFolder).toEntryText();
    }

    const auto baseFolder = options.baseFolder.empty() ? juce::String() : EntrySource::absolutePathOf (options.baseFolder).toEntryText();
    EntrySource source (options.inputs, inputPaths, standardInput, options.nullSeparated ? '\0' : '\n', baseFolder);
    bool more = true;

    while (more && ! interrupted())
    {
        juce::StringArray entries, bases;
        EntrySource::Entry entry;
        size_t entryBytes = 0;

        // Wait for the first entry of a batch; then take only what has
        // arrived, so a slow producer's paths are converted as they come.
        while (entries.size() < maxEntriesPerBatch && entryBytes < maxEntryBytesPerBatch)
        {
            const auto got = source.next (entry, interrupted, entries.isEmpty());

            if (got == EntrySource::Got::nothingYet)
                break;

            if (got == EntrySource::Got::end)
            {
                more = false;
                break;
            }

            entryBytes += entry.path.getNumBytesAsUTF8() + entry.baseFolder.getNumBytesAsUTF8();
            entries.add (entry.path);
            bases.add (entry.baseFolder);
        }

        if (entries.isEmpty())
            break;

        worker.owner = &report;
        worker.inputFiles = std::move (entries);
        worker.inputBaseFolders = std::move (bases);
        worker.outputFolder = outputFolder;
        worker.sampleRate = options.sampleRate;
        worker.bitsPerSample = options.bitsPerSample;
        worker.numChannels = options.numChannels;
        worker.filesAtOnce = options.jobs;
        worker.dryRun = options.dryRun;

        // A signal that came while the entries were read still stops this
        // batch before it starts a file.
        const auto stoppedAlready = interrupted();
        worker.runBatch();

        if (stoppedAlready)
            break;

        report.flush();
    }

    // A dry run's lines say it all: nothing was written to count.
    report.finish (! options.quiet && ! options.dryRun);

    if (source.inputFailed())
        std::fputs ("sondrel-convert: standard input could not be read to its end\n", errors);

    if (const auto count = report.getOutputsNotWritten(); count > 0)
        std::fprintf (errors, "sondrel-convert: %d output%s could not be written\n", count, count == 1 ? "" : "s");

    const auto journalFailed = journal.has_value() && journal->anyFailed();

    if (journalFailed)
        std::fputs ("sondrel-convert: the journal could not be written to: some of its lines are missing\n", errors);

    const auto status = [&]
    {
        if (InterruptFlag::exitStatus() != 0)
            return InterruptFlag::exitStatus();

        if (report.getOutputsNotWritten() > 0 || journalFailed)
            return outputsNotWrittenStatus;

        return report.anyNotConverted() || source.inputFailed() ? 1 : 0;
    }();

    // A conversion left behind in a read that never returns (a network
    // share that stopped answering) still uses the program's data: the
    // program ends here rather than tear that down under it.
    if (BatchRun::anyThreadsLeft())
    {
        std::fflush (nullptr);
        std::_Exit (status);
    }

    return status;
}
