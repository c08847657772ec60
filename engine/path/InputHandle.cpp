/*
 * Opens an input and later tells whether it was changed while in use. open() sorts out what is at
 * the path and sets the JUCE file to read from; noteState() then records size and modification
 * time, and isUnchanged() reads them afresh and compares. Outside Windows, open() also takes the
 * descriptor that the other two query; on Windows noteState() opens the handle. The destructor
 * closes whichever is held, also after an open() that failed midway.
 */
#include "InputHandle.h"

#include "PathCalls.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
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
#if JUCE_WINDOWS
    if (handle != nullptr)
        ::CloseHandle (handle);
#else
    if (handle >= 0)
        ::close (handle);
#endif
}

#if JUCE_WINDOWS
namespace
{
/** A handle that lets others read, write, rename and delete the file, as
    the decoders' own opens and the user's programs do. */
HANDLE openShared (const juce::File& file)
{
    const auto opened = ::CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened == INVALID_HANDLE_VALUE ? nullptr : opened;
}

bool describe (HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return handle != nullptr && ::GetFileInformationByHandle (handle, &info);
}
} // namespace
#endif

bool InputHandle::readState (State& state) const
{
#if JUCE_WINDOWS
    BY_HANDLE_FILE_INFORMATION held {}, named {};

    if (! describe (handle, held))
        return false;

    state.size = (juce::int64) (((juce::uint64) held.nFileSizeHigh << 32) | held.nFileSizeLow);
    state.modified = (juce::int64) (((juce::uint64) held.ftLastWriteTime.dwHighDateTime << 32) | held.ftLastWriteTime.dwLowDateTime);

    // The decoders open the path again: it must name this very file.
    const auto atPath = openShared (readable);
    // Volume serial number and file index together identify a file, so another file renamed onto
    // the path makes this false; so does a path that no longer opens.
    state.pathNamesIt = describe (atPath, named) && named.dwVolumeSerialNumber == held.dwVolumeSerialNumber
                        && named.nFileIndexHigh == held.nFileIndexHigh && named.nFileIndexLow == held.nFileIndexLow;

    if (atPath != nullptr)
        ::CloseHandle (atPath);

    return true;
#else
    struct stat info;

    if (handle < 0 || ::fstat (handle, &info) != 0)
        return false;

    state.size = (juce::int64) info.st_size;
    // Seconds and nanoseconds become one count of nanoseconds: 2 s and 5 ns give 2000000005. The
    // cast comes first so that the product is 64 bits wide.
    state.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    return true;
#endif
}

bool InputHandle::noteState()
{
#if JUCE_WINDOWS
    if (handle == nullptr)
        handle = openShared (readable);
#endif

    return readState (atStart);
}

bool InputHandle::isUnchanged (bool mayHaveGrown) const
{
    State now;

    if (! readState (now))
        return false;

    // The modification time is left out, since growing changes it. With 1000 bytes noted, 1500
    // pass here; 900 go on to the full comparison and fail there on the size.
    if (mayHaveGrown && now.size >= atStart.size && now.pathNamesIt == atStart.pathNamesIt)
        return true;

    return now == atStart;
}

InputHandle::Status InputHandle::open()
{
    switch (PathCalls::kindOf (path))
    {
        case PathCalls::Kind::regularFile:
            break;
        case PathCalls::Kind::missing:
            // kindOf follows links and calls a dangling one missing; if the link itself is still
            // there, the answer is cannotRead instead.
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

    // Asked of the descriptor, because the name may lead elsewhere by now than when kindOf looked.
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
