/*
 * Answers questions about a path and makes or removes what is there, handing its bytes straight to
 * the system call, or on Windows going through the JUCE file. Failures come back as a Kind, a 0 or
 * false. makeFolder falls back on kindOf to judge a path it could not create.
 */
#include "PathCalls.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

PathCalls::Kind PathCalls::kindOf (const FilePath& path)
{
    if (path.isEmpty())
        return Kind::missing;

#if JUCE_WINDOWS
    const auto file = path.toFile();

    if (file.isDirectory())
        return Kind::folder;

    return file.existsAsFile() ? Kind::regularFile : Kind::missing;
#else
    struct stat info;

    if (::stat (path.getBytes().c_str(), &info) != 0)
    {
        switch (errno)
        {
            // ENOTDIR comes from a path such as a.wav/x where a.wav is a file: nothing can be
            // there.
            case ENOENT:
            case ENOTDIR:
                return Kind::missing;
            case ENAMETOOLONG:
                return Kind::tooLong;
            default:
                return Kind::unreachable;
        }
    }

    if (S_ISREG (info.st_mode))
        return Kind::regularFile;

    return S_ISDIR (info.st_mode) ? Kind::folder : Kind::notRegular;
#endif
}

bool PathCalls::existsOrIsLink (const FilePath& path)
{
#if JUCE_WINDOWS
    const auto file = path.toFile();
    return file.exists() || file.isSymbolicLink();
#else
    struct stat info;
    return ! path.isEmpty() && ::lstat (path.getBytes().c_str(), &info) == 0;
#endif
}

juce::int64 PathCalls::sizeOf (const FilePath& path)
{
#if JUCE_WINDOWS
    return path.toFile().getSize();
#else
    struct stat info;
    return ! path.isEmpty() && ::stat (path.getBytes().c_str(), &info) == 0 && S_ISREG (info.st_mode) ? (juce::int64) info.st_size : 0;
#endif
}

bool PathCalls::makeFolder (const FilePath& path)
{
#if JUCE_WINDOWS
    const auto folder = path.toFile();
    return folder.createDirectory().wasOk() || folder.isDirectory();
#else
    // mkdir fails if something is there already; kindOf then accepts a folder, or a link to one.
    return ::mkdir (path.getBytes().c_str(), 0777) == 0 || kindOf (path) == Kind::folder;
#endif
}

bool PathCalls::removeFile (const FilePath& path)
{
#if JUCE_WINDOWS
    return path.toFile().deleteFile();
#else
    // unlink takes away a link itself, not the file it leads to.
    return ::unlink (path.getBytes().c_str()) == 0;
#endif
}
