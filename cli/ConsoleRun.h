#pragma once

#include "ConsoleOptions.h"

#include <cstdio>

/** One run of the command line: the entries read in order and converted a
    batch at a time by the same worker as the window's, each batch taking
    what has arrived (up to a bound), so a list on standard input is
    converted while it is still being written and never held whole.

    Main thread only; the worker's threads report to a ConsoleReport. */
class ConsoleRun
{
public:
    /** Entries handed to the worker at once, at most. */
    static constexpr int maxEntriesPerBatch = 2048;

    /** And at most about this much of their text: entries refused for their
        length keep a path's length of it each. */
    static constexpr size_t maxEntryBytesPerBatch = 16 * 1024 * 1024;

    /** The exit status when at least one output could not be written (its
        folder or file refused, the disk full, the journal unwritable):
        another run over the same entries may do what this one could not.
        It is given even when other entries failed for their input, which
        another run would meet again: 1 says that nothing more can come
        of running them again. */
    static constexpr int outputsNotWrittenStatus = 3;

    /** Runs, and gives the exit status: 0 when every entry was written, was
        already in the target form or already existed; 1 when any was not
        converted; outputsNotWrittenStatus when any was not for its output;
        128 + the signal's number after SIGINT or SIGTERM. */
    static int run (const ConsoleOptions& options, int standardInput, std::FILE* output, std::FILE* errors, bool showProgress);
};
