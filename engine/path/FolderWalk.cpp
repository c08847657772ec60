/*
 * Collects the files under a folder by a recursive walk, and lists the file names of a single
 * folder without descending. The walk passes two shared objects down the recursion: the set of
 * folders it is currently inside, which stops link loops, and the files found, which merges paths
 * that lead to one file. findFiles puts the parents of the given folder into that set before the
 * walk starts. Outside Windows, children are looked up relative to their folder's open descriptor.
 */
#include "FolderWalk.h"

#include <map>
#include <set>
#include <tuple>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
/** A folder or a file as the system knows it, whatever the path. */
using Identity = std::tuple<std::uint64_t, std::uint64_t, std::string>;

/** The files found so far, each once, by the shortest path. */
class Found
{
public:
    void add (const Identity& identity, const FilePath& path)
    {
        // emplace leaves an existing entry alone and hands it back, so the stored index is the
        // slot the first path took. A later path replaces it only if strictly shorter: after
        // /m/sub/a.wav (12 bytes), /m/a.wav (8 bytes) takes over the slot.
        const auto [entry, isNew] = indexOf.emplace (identity, paths.size());

        if (isNew)
            paths.push_back (path);
        else if (path.getBytes().size() < paths[entry->second].getBytes().size())
            paths[entry->second] = path;
    }

    std::vector<FilePath> paths;

private:
    std::map<Identity, size_t> indexOf;
};

#if JUCE_WINDOWS
/** The volume's serial number and the file index of what is at the path. */
bool identify (const juce::File& file, std::uint64_t& volume, std::uint64_t& index)
{
    // Access 0 asks for the file's attributes but not its contents, and FILE_FLAG_BACKUP_SEMANTICS
    // is needed for a folder to be opened at all.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto ok = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);
    volume = info.dwVolumeSerialNumber;
    index = ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return ok;
}

void walk (const juce::File& folder, std::set<std::pair<std::uint64_t, std::uint64_t>>& above, Found& found)
{
    std::uint64_t volume = 0, index = 0;

    if (! identify (folder, volume, index) || ! above.insert ({ volume, index }).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            walk (file, above, found);
        }
        else
        {
            std::uint64_t fileVolume = 0, fileIndex = 0;
            const FilePath path (file);

            // Without an identity, the path itself stands for the file.
            if (identify (file, fileVolume, fileIndex))
                found.add ({ fileVolume, fileIndex, {} }, path);
            else
                found.add ({ 0, 0, path.getBytes() }, path);
        }
    }

    // The set holds just the folders on the way down, so a folder reached again from a sibling is
    // walked again and its files are merged in `found`.
    above.erase ({ volume, index });
}
#else
/** Walks the folder open at `handle` (which it closes), known as `path`. */
void walk (int handle, const FilePath& path, std::set<std::pair<std::uint64_t, std::uint64_t>>& above, Found& found)
{
    struct stat self;

    // A folder already in the set was put there by an outer call or by findFiles, so this return
    // must leave it in place; the exits further down erase what this call inserted.
    if (::fstat (handle, &self) != 0 || ! above.insert ({ (std::uint64_t) self.st_dev, (std::uint64_t) self.st_ino }).second)
    {
        ::close (handle);
        return;
    }

    // fdopendir takes over the descriptor only when it succeeds. From then on closedir closes it,
    // and until that point it serves the calls relative to this folder.
    auto* listing = ::fdopendir (handle);

    if (listing == nullptr)
    {
        ::close (handle);
        above.erase ({ (std::uint64_t) self.st_dev, (std::uint64_t) self.st_ino });
        return;
    }

    std::vector<std::string> names;

    while (const auto* entry = ::readdir (listing))
    {
        const std::string name (entry->d_name);

        if (name != "." && name != "..")
            names.push_back (name);
    }

    for (const auto& name : names)
    {
        const auto childPath = path.getChild (name);
        // `info` describes what a link leads to, `link` the entry itself. A dangling link fails
        // the first call and is skipped.
        struct stat info, link;

        // Relative to the open folder, a path longer than PATH_MAX is
        // still reached.
        if (::fstatat (handle, name.c_str(), &info, 0) != 0 || ::fstatat (handle, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        if (S_ISDIR (info.st_mode))
        {
            const auto child = ::openat (handle, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

            if (child >= 0)
                walk (child, childPath, above, found);

            continue;
        }

        if (! S_ISLNK (link.st_mode))
        {
            // The identity is the folder's device and inode plus the name, not the file's own
            // inode, so two hard links count as two files.
            found.add ({ (std::uint64_t) self.st_dev, (std::uint64_t) self.st_ino, name }, childPath);
            continue;
        }

        // A link is the entry it leads to: its folder and name.
        if (auto* resolved = ::realpath (childPath.getBytes().c_str(), nullptr))
        {
            // With /m/a.wav and a link /m/sub/b.wav to it, both yield the identity of /m plus
            // a.wav, and the shorter /m/a.wav is kept.
            const auto target = FilePath::fromBytes (resolved);
            std::free (resolved);
            struct stat folder;

            if (::stat (target.getParent().getBytes().c_str(), &folder) == 0)
            {
                found.add ({ (std::uint64_t) folder.st_dev, (std::uint64_t) folder.st_ino, target.getFileName() }, childPath);
                continue;
            }
        }

        found.add ({ 0, 0, childPath.getBytes() }, childPath);
    }

    ::closedir (listing);
    above.erase ({ (std::uint64_t) self.st_dev, (std::uint64_t) self.st_ino });
}
#endif
} // namespace

std::vector<FilePath> FolderWalk::findFiles (const FilePath& folder)
{
    Found found;
    std::set<std::pair<std::uint64_t, std::uint64_t>> above;

    // The folders the given one is in count as above it too: a link up to
    // one of them would lead back into the folder.
#if JUCE_WINDOWS
    for (auto parent = folder.toFile().getParentDirectory(); parent != parent.getParentDirectory(); parent = parent.getParentDirectory())
        if (std::uint64_t volume = 0, index = 0; identify (parent, volume, index))
            above.insert ({ volume, index });

    if (folder.toFile().isDirectory())
        walk (folder.toFile(), above, found);
#else
    auto real = folder;

    if (auto* resolved = ::realpath (folder.getBytes().c_str(), nullptr))
    {
        real = FilePath::fromBytes (resolved);
        std::free (resolved);
    }

    // For /a/b/c this adds /a/b, /a and /. The folder itself must stay out, or walk would take it
    // for a loop and return at once.
    for (auto parent = real.getParent(); ! parent.isEmpty(); parent = parent.getParent())
    {
        if (struct stat info; ::stat (parent.getBytes().c_str(), &info) == 0)
            above.insert ({ (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino });

        if (parent == parent.getParent())
            break;
    }

    // Opened by the path as given, not the resolved one, as the paths found are built on it. walk
    // closes the descriptor.
    const auto handle = ::open (folder.getBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (handle >= 0)
        walk (handle, folder, above, found);
#endif

    return std::move (found.paths);
}

std::vector<std::string> FolderWalk::listFileNames (const FilePath& folder)
{
    std::vector<std::string> names;

#if JUCE_WINDOWS
    for (const auto& entry : juce::RangedDirectoryIterator (folder.toFile(), false, "*", juce::File::findFiles))
        names.push_back (entry.getFile().getFileName().toStdString());
#else
    auto* listing = ::opendir (folder.getBytes().c_str());

    if (listing == nullptr)
        return names;

    while (const auto* entry = ::readdir (listing))
    {
        struct stat info;
        const std::string name (entry->d_name);

        // Links are not followed, so a link to a folder is listed by name too.
        if (name != "." && name != ".." && ::fstatat (::dirfd (listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && ! S_ISDIR (info.st_mode))
            names.push_back (name);
    }

    ::closedir (listing);
#endif

    return names;
}
