#include "InputHandle.h"

#include "PathCalls.h"

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

InputHandle::InputHandle (const FilePath& pathToOpen)
    : path (pathToOpen)
{
}

InputHandle::~InputHandle()
{
#if ! JUCE_WINDOWS
    if (handle >= 0)
        ::close (handle);
#endif
}

InputHandle::Status InputHandle::open()
{
    switch (PathCalls::kindOf (path))
    {
        case PathCalls::Kind::regularFile:
            break;
        case PathCalls::Kind::missing:
            return PathCalls::existsOrIsLink (path) ? Status::cannotRead : Status::missing;
        case PathCalls::Kind::folder:
            return Status::folder;
        case PathCalls::Kind::notRegular:
            return Status::notRegularFile;
        case PathCalls::Kind::tooLong:
            return Status::pathTooLong;
        case PathCalls::Kind::unreachable:
            return Status::cannotRead;
    }

#if JUCE_WINDOWS
    readable = path.toFile();
    return readable.existsAsFile() ? Status::opened : Status::cannotRead;
#else
    // Non-blocking, in case something else took the name since the check.
    handle = ::open (path.getBytes().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info;

    if (handle < 0)
        return Status::cannotRead;

    if (::fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode))
        return Status::notRegularFile;

    const auto byHandle = "/proc/self/fd/" + std::to_string (handle);

    if (::access (byHandle.c_str(), R_OK) == 0)
        readable = juce::File (byHandle);
    else if (path.isText())
        readable = path.toFile();
    else
        return Status::cannotRead; // no /proc, and a name JUCE cannot hold

    return Status::opened;
#endif
}
