#include "OutputFileSystem.h"

#include "PathCalls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <sys/vfs.h>
#endif

namespace
{
std::mutex kindsLock;
std::map<std::string, OutputFileSystem::Kind> kindsForTests;

#if JUCE_WINDOWS
OutputFileSystem::Kind kindOfVolume (const FilePath& folder)
{
    // Asked of a handle on the nearest folder there is, and for the file
    // system's name only: asked of a volume's root, Wine reads the device
    // for its label and complains on standard error.
    auto existing = folder.toFile();
    HANDLE handle = INVALID_HANDLE_VALUE;

    for (int depth = 0; depth < 256 && handle == INVALID_HANDLE_VALUE; ++depth)
    {
        handle = CreateFileW (existing.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        const auto parent = existing.getParentDirectory();

        if (parent == existing)
            break;

        existing = parent;
    }

    if (handle == INVALID_HANDLE_VALUE)
        return OutputFileSystem::Kind::other;

    wchar_t name[MAX_PATH + 1] = {};
    const auto known = GetVolumeInformationByHandleW (handle, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH);
    CloseHandle (handle);

    if (! known)
        return OutputFileSystem::Kind::other;

    const auto system = juce::String (name);

    if (system.equalsIgnoreCase ("FAT32") || system.equalsIgnoreCase ("FAT"))
        return OutputFileSystem::Kind::fat;

    if (system.equalsIgnoreCase ("exFAT"))
        return OutputFileSystem::Kind::exfat;

    return system.equalsIgnoreCase ("NTFS") ? OutputFileSystem::Kind::ntfs : OutputFileSystem::Kind::other;
}
#else
// The magic numbers of statfs's f_type, as the kernel's magic.h has them.
constexpr unsigned long fatMagic = 0x4d44; // vfat and msdos
constexpr unsigned long exfatMagic = 0x2011BAB0;
constexpr unsigned long ntfs3Magic = 0x7366746e;
constexpr unsigned long oldNtfsMagic = 0x5346544e;

OutputFileSystem::Kind kindOfVolume (const FilePath& folder)
{
    struct statfs info;

    if (::statfs (folder.getBytes().c_str(), &info) != 0)
        return OutputFileSystem::Kind::other;

    switch ((unsigned long) info.f_type)
    {
        case fatMagic:
            return OutputFileSystem::Kind::fat;
        case exfatMagic:
            return OutputFileSystem::Kind::exfat;
        case ntfs3Magic:
        case oldNtfsMagic:
            return OutputFileSystem::Kind::ntfs;
        default:
            // fuseblk may be ntfs-3g or anything else: a refused name says.
            return OutputFileSystem::Kind::other;
    }
}
#endif
} // namespace

OutputFileSystem::Kind OutputFileSystem::of (const FilePath& folder)
{
    {
        const std::lock_guard<std::mutex> guard (kindsLock);

        if (const auto found = kindsForTests.find (folder.getBytes()); found != kindsForTests.end())
            return found->second;
    }

    return kindOfVolume (folder);
}

bool OutputFileSystem::allowsName (Kind kind, const std::string& name)
{
    if (kind == Kind::other)
        return true;

    // Bytes of a UTF-8 sequence are all 0x80 or more: only ASCII is looked at.
    for (const auto byte : name)
    {
        const auto c = (unsigned char) byte;

        if (c < 0x20 || std::strchr (":?*\"\\|<>", (int) c) != nullptr)
            return false;
    }

    // FAT drops a dot or a space at the end, so the file would not have
    // the name it was given.
    return kind != Kind::fat || name.empty() || (name.back() != '.' && name.back() != ' ');
}

bool OutputFileSystem::allowsNewNames (const FilePath& output)
{
    std::vector<std::string> newNames { output.getFileName() };
    auto folder = output.getParent();

    // A folder made for a dropped folder's sub-folders gets the same names:
    // FAT would make "Live." as "Live", and refuses "Live: 1999". Windows
    // may not even look up such a name: up to the first folder that is
    // there, whatever is said of those below it.
    for (int depth = 0; depth < 4096 && ! folder.isEmpty() && PathCalls::kindOf (folder) != PathCalls::Kind::folder; ++depth)
    {
        newNames.push_back (folder.getFileName());
        const auto parent = folder.getParent();

        if (parent.getBytes() == folder.getBytes())
            break;

        folder = parent;
    }

    if (folder.isEmpty() || PathCalls::kindOf (folder) != PathCalls::Kind::folder)
        return true; // for the create to report

    const auto kind = of (folder);
    return std::all_of (newNames.begin(), newNames.end(), [kind] (const std::string& name)
                        { return allowsName (kind, name); });
}

juce::int64 OutputFileSystem::largestFile (Kind kind)
{
    return kind == Kind::fat ? (juce::int64) 0xffffffffLL : -1;
}

void OutputFileSystem::setKindForTests (const FilePath& folder, Kind kind)
{
    const std::lock_guard<std::mutex> guard (kindsLock);

    if (kind == Kind::other)
        kindsForTests.erase (folder.getBytes());
    else
        kindsForTests[folder.getBytes()] = kind;
}
