#pragma once

#include <string>

/** A file that runs append lines to, each line with one write so that the
    lines of several runs sharing it on one machine never interleave (a
    network file system may not append atomically for several machines):
    opened for appending, created if missing, never truncated. A line reaches the system as soon
    as it is written, so a run that is killed keeps the lines it wrote.

    append() from one thread at a time. */
class JournalFile
{
public:
    /** Opens `path` (its bytes; UTF-8 on Windows); isOpen() says whether it
        could be. */
    explicit JournalFile (const std::string& path);
    ~JournalFile();

    JournalFile (const JournalFile&) = delete;
    JournalFile& operator= (const JournalFile&) = delete;

    bool isOpen() const noexcept { return descriptor >= 0; }

    /** The system's words for why the file could not be opened. */
    const std::string& getOpenError() const noexcept { return openError; }

    /** `line` and a line break, in one write; false if not all of it was
        written (the file is then left as the system left it). */
    bool append (const std::string& line);

    /** True once an append has failed. */
    bool anyFailed() const noexcept { return failed; }

private:
    int descriptor = -1;
    std::string openError;
    bool failed = false;
};
