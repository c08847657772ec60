/*
 * Appends whole lines through a raw descriptor rather than a buffered stream, so nothing waits in
 * the program's memory. The constructor opens the file or keeps the system's reason for refusing;
 * append() then makes one write of each line and remembers a failure in `failed`. Without an open
 * descriptor append() only returns false and leaves `failed` alone.
 */
#include "JournalFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#if defined(_WIN32)
#include <windows.h>

#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

JournalFile::JournalFile (const std::string& path)
{
#if defined(_WIN32)
    const auto length = ::MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    // The length counts the closing zero. If the conversion fails it is 0, and the name stays a
    // single zero, which is an empty path.
    std::wstring wide ((size_t) std::max (length, 1), L'\0');

    if (length > 0)
        ::MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), length);

    descriptor = ::_wopen (wide.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    do
        descriptor = ::open (path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
#endif

    if (descriptor < 0)
        openError = std::strerror (errno);
}

JournalFile::~JournalFile()
{
    if (descriptor >= 0)
#if defined(_WIN32)
        ::_close (descriptor);
#else
        ::close (descriptor);
#endif
}

bool JournalFile::append (const std::string& line)
{
    if (descriptor < 0)
        return false;

    // Joined first: a separate write for the line break could let another run's line in between.
    const auto text = line + '\n';

#if defined(_WIN32)
    const auto wrote = (long long) ::_write (descriptor, text.data(), (unsigned int) text.size());
#else
    // A signal may cut in before anything is written; never after part of
    // it, which a second write would split from the rest.
    auto wrote = (long long) ::write (descriptor, text.data(), text.size());

    while (wrote < 0 && errno == EINTR)
        wrote = (long long) ::write (descriptor, text.data(), text.size());
#endif

    if (wrote == (long long) text.size())
        return true;

    failed = true;
    return false;
}
