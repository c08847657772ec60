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

private:
    const FilePath path;
    juce::File readable;
    int handle = -1;

    JUCE_DECLARE_NON_COPYABLE (InputHandle)
};
