#pragma once

#include "FilePath.h"

/** An input file held open by its bytes for as long as it is converted,
    and a JUCE file that opens it again (the decoders open it several
    times): on Linux its descriptor under /proc/self/fd, a path that is
    text whatever the file's name is, and the very file checked here even
    if it is renamed meanwhile.

    Only a regular file is opened at all: a FIFO or a device could block
    the open or the reads forever.

    One thread uses an object. */
class InputHandle
{
public:
    explicit InputHandle (const FilePath& path);
    ~InputHandle();

    enum class Status
    {
        opened,
        missing,
        folder,
        notRegularFile,
        pathTooLong,
        cannotRead
    };

    Status open();

    /** After open(): the file, for juce::File's streams. */
    const juce::File& getReadableFile() const noexcept { return readable; }

    /** After open(), once the file is known to be a regular file (on
        Windows a device name opens the device): notes its size and
        modification time, for isUnchanged(). On Windows this opens the
        handle held for that. False if they cannot be read. */
    bool noteState();

    /** After noteState(): true while the file held open has the size and
        the modification time it had then. Written over in place
        (another file copied into it), it has not: what was read of it is
        then two files. A file renamed over the path is another file, and
        the one held open is whole: on Linux it is still what the decoders
        read. On Windows, where they open the path again, the path must
        also still name the file held open. With `mayHaveGrown` (a file
        still being written, read as long as it was), a file that only grew
        is unchanged too. */
    bool isUnchanged (bool mayHaveGrown = false) const;

private:
    struct State
    {
        juce::int64 size = -1, modified = 0;
        bool pathNamesIt = true; // Windows: the path still names the file held open

        bool operator== (const State& other) const noexcept
        {
            return size == other.size && modified == other.modified && pathNamesIt == other.pathNamesIt;
        }
    };

    bool readState (State& state) const;

    const FilePath path;
    juce::File readable;
    State atStart;
#if JUCE_WINDOWS
    void* handle = nullptr;
#else
    int handle = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE (InputHandle)
};
