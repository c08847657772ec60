#pragma once

#include <juce_core/juce_core.h>

/** A file written whole or not at all: the bytes go into a hidden
    temporary file in the same folder (a name no other writer picks at the
    same time), which is flushed to the disk and renamed over the file,
    and on Linux the folder is synced so that the new name stays. A failed
    write leaves the file as it was and no temporary file behind. The
    settings and the saved log are written so. */
class AtomicFileWriter
{
public:
    enum class Failure
    {
        none,
        noFolder,
        isFolder,
        notCreated,
        notWritten,
        notReplaced
    };

    struct Outcome
    {
        Failure failure = Failure::none;
        /** errno, or on Windows GetLastError(), where the system refused. */
        int systemError = 0;

        bool wasOk() const noexcept { return failure == Failure::none; }
        /** The system's words for systemError (Linux); empty without one. */
        juce::String systemMessage() const;
    };

    static Outcome write (const juce::File& target, const void* data, size_t size);

    /** Removes the temporary files of writes to `target` that a crash or a
        power cut interrupted: those older than `age` (another copy's
        write in progress is far younger). */
    static void clearLeftovers (const juce::File& target, juce::RelativeTime age);
};
