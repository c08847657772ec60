#include "OutputFolders.h"

#include "PathCalls.h"
#include "TemporaryOutput.h"

#include <algorithm>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
bool isFolder (const FilePath& path)
{
    return PathCalls::kindOf (path) == PathCalls::Kind::folder;
}

enum class Made
{
    made,
    wasThere,
    failed
};

Made makeOne (const FilePath& path)
{
#if JUCE_WINDOWS
    if (::CreateDirectoryW (path.toFile().getFullPathName().toWideCharPointer(), nullptr))
        return Made::made;
#else
    if (::mkdir (path.getBytes().c_str(), 0777) == 0)
        return Made::made;
#endif

    return isFolder (path) ? Made::wasThere : Made::failed;
}

/** Removes the folder if it is empty, and not a link to one. */
void removeIfEmpty (const FilePath& path)
{
#if JUCE_WINDOWS
    // A link or junction in its place is not the folder made.
    const auto attributes = ::GetFileAttributesW (path.toFile().getFullPathName().toWideCharPointer());

    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        ::RemoveDirectoryW (path.toFile().getFullPathName().toWideCharPointer());
#else
    // rmdir removes only an empty folder, and never what a link points to.
    ::rmdir (path.getBytes().c_str());
#endif
}
} // namespace

void OutputFolders::prepare (const FilePath& folder)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! prepared.insert (folder).second)
            return;
    }

    // Unnamed files leave nothing behind; only named ones need clearing.
    if (PathCalls::kindOf (folder) == PathCalls::Kind::folder && ! TemporaryOutput::hasUnnamedFiles (folder))
        TemporaryOutput::removeStaleFiles (folder, juce::RelativeTime::hours (TemporaryOutput::staleAfterHours));
}

bool OutputFolders::make (const FilePath& folder)
{
    if (isFolder (folder))
        return true;

    std::vector<FilePath> missing;

    for (auto f = folder; ! f.isEmpty() && ! isFolder (f) && f.getParent() != f; f = f.getParent())
        missing.push_back (f);

    // From the top down, each one taken as made if it is there: another
    // thread may make the same folder, or one of its parents, at the same
    // moment.
    for (auto one = missing.rbegin(); one != missing.rend(); ++one)
    {
        const auto result = makeOne (*one);

        if (result == Made::failed)
            return false;

        const std::lock_guard<std::mutex> guard (lock);

        if (result == Made::made)
            made.insert (*one);

        // Each new folder's name must reach the disk too, with the outputs'.
        written.insert (one->getParent());
    }

    return true;
}

void OutputFolders::removeEmptyMade()
{
    std::vector<FilePath> folders;

    {
        const std::lock_guard<std::mutex> guard (lock);
        folders.assign (made.begin(), made.end());
        made.clear();
    }

    // A folder's path is longer than its parent's: the longest go first.
    std::sort (folders.begin(), folders.end(), [] (const FilePath& a, const FilePath& b)
               { return a.getBytes().size() > b.getBytes().size(); });

    for (const auto& folder : folders)
        removeIfEmpty (folder);
}

void OutputFolders::noteWritten (const FilePath& folder)
{
    const std::lock_guard<std::mutex> guard (lock);
    written.insert (folder);
}

void OutputFolders::syncAll()
{
    std::set<FilePath> folders;

    {
        const std::lock_guard<std::mutex> guard (lock);
        folders.swap (written);
    }

#if JUCE_WINDOWS
    // Every move was written through already.
    juce::ignoreUnused (folders);
#else
    for (const auto& path : folders)
    {
        const auto handle = ::open (path.getBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (handle >= 0)
        {
            ::fsync (handle);
            ::close (handle);
        }
    }
#endif
}
