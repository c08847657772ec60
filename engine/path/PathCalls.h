#pragma once

#include "FilePath.h"

/** The few system calls the engine makes on a path, by its bytes.

    Pure functions of the file system: callable from any thread. */
class PathCalls
{
public:
    enum class Kind
    {
        missing, // nothing there (a dangling link included)
        regularFile,
        folder,
        notRegular, // a socket, FIFO or device
        tooLong, // the path, or a name in it, is longer than the system takes
        unreachable // anything else: a folder on the way that cannot be searched
    };

    /** What is at the path, links followed. */
    static Kind kindOf (const FilePath& path);

    /** True if anything is at the path, a dangling link included. */
    static bool existsOrIsLink (const FilePath& path);

    /** The size of the file at the path; 0 if it cannot be read. */
    static juce::int64 sizeOf (const FilePath& path);

    /** Makes the folder (not its parents); true if it is a folder now. */
    static bool makeFolder (const FilePath& path);

    /** Removes the file (not a folder); true if it went. */
    static bool removeFile (const FilePath& path);
};
