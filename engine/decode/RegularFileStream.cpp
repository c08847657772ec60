/*
 * Opens a path for reading only once it has proved to be a regular file, then serves reads and
 * seeks from that handle, with one implementation for Windows and one for POSIX. Both open
 * functions return either a stream that owns the handle or a null stream with the reason. The
 * stream counts its own position: reads advance it by the bytes delivered and successful seeks
 * replace it. A failed read latches, and later reads then deliver nothing.
 */
#include "RegularFileStream.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The name is cut down to what Windows compares: "nul .tar.gz" becomes "nul " at the first dot,
// then "NUL" once trimmed and upper-cased.
bool RegularFileStream::isReservedDeviceName (const juce::String& fileName)
{
    // Windows ignores the extension, a stream name and spaces before them.
    const auto base = fileName.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf (":", false, false).trimEnd().toUpperCase();

    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;

    // Exactly four characters, so "COM10.wav" is an ordinary name while "com1.wav" is reserved.
    if (base.length() != 4 || ! (base.startsWith ("COM") || base.startsWith ("LPT")))
        return false;

    const auto digit = base[3];
    // COM0 and LPT0 are not matched. The three codes are the superscript digits one, two and
    // three.
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

RegularFileStream::Opened RegularFileStream::open (const juce::File& file)
{
#if JUCE_WINDOWS
    return open (file.getFullPathName().toWideCharPointer());
#else
    return open (file.getFullPathName().toRawUTF8());
#endif
}

#if JUCE_WINDOWS

RegularFileStream::Opened RegularFileStream::open (const wchar_t* path)
{
    const juce::String text (path);
    // Only the last component counts, after either separator: "C:\music/aux.mp3" gives "aux.mp3",
    // which is refused.
    const auto name = text.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);

    // A device name opens the device wherever the path puts it, and a read
    // from one (or from anything in the \\.\ namespace) can wait for ever.
    if (isReservedDeviceName (name) || text.startsWith ("\\\\.\\") || text.startsWith ("//./"))
        return { nullptr, Refusal::notRegularFile };

    // Sharing everything lets other programs write, rename or delete the file while it is being
    // read.
    const auto handle = CreateFileW (path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        // Taken before GetFileAttributesW, which can overwrite the thread's last error.
        const auto error = GetLastError();

        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return { nullptr, Refusal::noSuchFile };

        // A folder does not open without backup semantics.
        const auto attributes = GetFileAttributesW (path);

        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return { nullptr, Refusal::notRegularFile };

        return { nullptr, Refusal::cannotOpen };
    }

    BY_HANDLE_FILE_INFORMATION info {};

    // The disk check rules out pipes and consoles, the attributes rule out folders. No stream owns
    // the handle yet, so it has to be closed here.
    if (GetFileType (handle) != FILE_TYPE_DISK || ! GetFileInformationByHandle (handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    {
        CloseHandle (handle);
        return { nullptr, Refusal::notRegularFile };
    }

    return { std::unique_ptr<RegularFileStream> (new RegularFileStream (handle)), Refusal::none };
}

RegularFileStream::RegularFileStream (void* handleToOwn)
    : handle (handleToOwn)
{
}

RegularFileStream::~RegularFileStream()
{
    CloseHandle (handle);
}

// Asked of the handle on each call, so a file still growing reports its current size; -1 if the
// query fails.
juce::int64 RegularFileStream::getTotalLength()
{
    LARGE_INTEGER size {};
    return GetFileSizeEx (handle, &size) ? (juce::int64) size.QuadPart : -1;
}

int RegularFileStream::read (void* destBuffer, int maxBytesToRead)
{
    if (failed || maxBytesToRead <= 0)
        return 0;

    DWORD numRead = 0;

    if (! ReadFile (handle, destBuffer, (DWORD) maxBytesToRead, &numRead, nullptr))
        failed = true;

    position += (juce::int64) numRead;
    return (int) numRead;
}

// Going past the end is allowed: reads then give 0 and isExhausted() is true. A refused seek
// leaves the position as it was.
bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    LARGE_INTEGER distance {}, reached {};
    distance.QuadPart = newPosition;

    if (newPosition < 0 || ! SetFilePointerEx (handle, distance, &reached, FILE_BEGIN))
        return false;

    position = (juce::int64) reached.QuadPart;
    return position == newPosition;
}

#else

RegularFileStream::Opened RegularFileStream::open (const char* path)
{
    // Looked at first, so that a device is not even opened (a tape rewinds
    // when it is), and again on the handle, which is what gets read.
    struct stat info;

    // ENOTDIR means that a parent in the path is itself a file, so nothing can exist there. stat
    // follows links, so a link to a regular file is accepted.
    if (::stat (path, &info) != 0)
        return { nullptr, errno == ENOENT || errno == ENOTDIR ? Refusal::noSuchFile : Refusal::cannotOpen };

    if (! S_ISREG (info.st_mode))
        return { nullptr, Refusal::notRegularFile };

    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const auto handle = ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (handle < 0)
        return { nullptr, errno == ENOENT || errno == ENOTDIR ? Refusal::noSuchFile : errno == ENXIO ? Refusal::notRegularFile
                                                                                                     : Refusal::cannotOpen };

    // The flags are fetched first so that clearing O_NONBLOCK leaves the others as they were.
    const auto flags = ::fcntl (handle, F_GETFL);

    if (::fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode) || flags < 0 || ::fcntl (handle, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        const auto regular = S_ISREG (info.st_mode);
        ::close (handle);
        return { nullptr, regular ? Refusal::cannotOpen : Refusal::notRegularFile };
    }

    return { std::unique_ptr<RegularFileStream> (new RegularFileStream (handle)), Refusal::none };
}

RegularFileStream::RegularFileStream (int descriptorToOwn)
    : descriptor (descriptorToOwn)
{
}

RegularFileStream::~RegularFileStream()
{
    ::close (descriptor);
}

juce::int64 RegularFileStream::getTotalLength()
{
    struct stat info;
    return ::fstat (descriptor, &info) == 0 ? (juce::int64) info.st_size : -1;
}

// Loops because one system call may deliver less than asked. If 3000 of 4096 bytes arrive before
// an error, this call returns 3000 and the next returns 0, with hasFailed() telling that from the
// end of the file.
int RegularFileStream::read (void* destBuffer, int maxBytesToRead)
{
    if (failed || maxBytesToRead <= 0)
        return 0;

    int total = 0;

    while (total < maxBytesToRead)
    {
        const auto numRead = ::read (descriptor, static_cast<char*> (destBuffer) + total, (size_t) (maxBytesToRead - total));

        // Interrupted by a signal before any byte arrived: nothing is lost, so the same request is
        // repeated.
        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            failed = true;

        if (numRead <= 0)
            break;

        total += (int) numRead;
    }

    position += total;
    return total;
}

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0 || ::lseek (descriptor, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        return false;

    position = newPosition;
    return true;
}

#endif

bool RegularFileStream::isExhausted()
{
    return position >= getTotalLength();
}

juce::int64 RegularFileStream::getPosition()
{
    return position;
}
