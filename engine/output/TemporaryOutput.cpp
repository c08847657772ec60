#include "TemporaryOutput.h"

#include "FolderWalk.h"
#include "OutputFileSystem.h"
#include "PathCalls.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include "DescriptorOutputStream.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
std::atomic<bool> unnamedFilesAllowed { true };
std::atomic<bool> syncBeforeCommit { true };
std::atomic<bool> renameWithoutReplacingAllowed { true };
std::atomic<bool> hardLinksAllowed { true };
std::atomic<void (*) (TemporaryOutput::Step)> stepHook { nullptr };

void reached (TemporaryOutput::Step step)
{
    if (const auto hook = stepHook.load())
        hook (step);
}

TemporaryOutput::TargetState stateOfEmptyFile (juce::Time modified)
{
    const auto staleBefore = juce::Time::getCurrentTime() - juce::RelativeTime::hours (TemporaryOutput::staleAfterHours);
    return modified < staleBefore ? TemporaryOutput::TargetState::leftover : TemporaryOutput::TargetState::unfinished;
}

#if JUCE_WINDOWS
TemporaryOutput::TargetState stateOf (const FilePath& path)
{
    WIN32_FILE_ATTRIBUTE_DATA info;

    if (! GetFileAttributesExW (path.toFile().getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &info))
        return TemporaryOutput::TargetState::free;

    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 || info.nFileSizeLow != 0 || info.nFileSizeHigh != 0)
        return TemporaryOutput::TargetState::taken;

    // 100 ns units since 1601.
    const auto ticks = ((juce::int64) info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime;
    return stateOfEmptyFile (juce::Time ((ticks - 116444736000000000LL) / 10000));
}
#else
/** `folder` may be AT_FDCWD for a full path. */
TemporaryOutput::TargetState stateOf (int folder, const char* name)
{
    struct stat info;

    if (::fstatat (folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return TemporaryOutput::TargetState::free;

    if (! S_ISREG (info.st_mode) || info.st_size != 0)
        return TemporaryOutput::TargetState::taken;

    return stateOfEmptyFile (juce::Time ((juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000));
}
#endif

constexpr size_t streamBufferSize = 1 << 19;
} // namespace

void TemporaryOutput::setUnnamedFilesAllowed (bool allowed) noexcept
{
    unnamedFilesAllowed = allowed;
}

void TemporaryOutput::setRenameWithoutReplacingAllowed (bool allowed) noexcept
{
    renameWithoutReplacingAllowed = allowed;
}

void TemporaryOutput::setHardLinksAllowed (bool allowed) noexcept
{
    hardLinksAllowed = allowed;
}

void TemporaryOutput::setStepHook (void (*hook) (Step)) noexcept
{
    stepHook = hook;
}

void TemporaryOutput::setSyncBeforeCommit (bool shouldSync) noexcept
{
    syncBeforeCommit = shouldSync;
}

TemporaryOutput::TemporaryOutput (const FilePath& targetFile)
    : target (targetFile)
{
}

TemporaryOutput::~TemporaryOutput()
{
    stream.reset();

#if JUCE_WINDOWS
    if (temporaryExists)
        temporary.toFile().deleteFile();
#else
    // An unnamed file vanishes with its last handle.
    if (fileHandle >= 0)
        ::close (fileHandle);

    if (temporaryExists && ! unnamed)
    {
        if (folderHandle >= 0)
            ::unlinkat (folderHandle, temporary.getFileName().c_str(), 0);
        else
            PathCalls::removeFile (temporary);
    }

    if (folderHandle >= 0)
        ::close (folderHandle);
#endif
}

std::string TemporaryOutput::makeTemporaryName (const std::string& targetName, juce::Random& random)
{
    // A name may have 255 bytes (UTF-8 here, UTF-16 units on Windows, never
    // more than the bytes): the dot, the random part and ".part" take 23 of
    // them, so a long target name is cut, at a whole character: never
    // inside a sequence, which would leave a name that is no text.
    constexpr size_t maxNameBytes = 255 - 23;
    auto kept = targetName.substr (0, std::min (targetName.size(), maxNameBytes));

    if (kept.size() < targetName.size())
    {
        auto start = kept.size();

        while (start > 0 && ((unsigned char) targetName[start] & 0xc0) == 0x80 && kept.size() - start < 4)
            --start;

        kept.resize (((unsigned char) targetName[start] & 0xc0) == 0x80 ? kept.size() : start);
    }

    return "." + kept + "." + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16).toStdString() + ".part";
}

bool TemporaryOutput::isTemporaryName (const std::string& name)
{
    return isTemporaryName (FilePath::decodeForDisplay (name));
}

bool TemporaryOutput::isTemporaryName (const juce::String& name)
{
    // "." + at least one character + "." + 16 hex digits + ".part"
    constexpr int tailLength = 1 + 16 + 5;

    if (! name.startsWithChar ('.') || ! name.endsWith (".part") || name.length() < 1 + 1 + tailLength)
        return false;

    const auto tail = name.substring (name.length() - tailLength);
    return tail[0] == '.' && tail.substring (1, 17).containsOnly ("0123456789abcdef");
}

int TemporaryOutput::removeStaleFiles (const FilePath& folder, juce::RelativeTime maxAge)
{
    const auto cutOff = juce::Time::getCurrentTime() - maxAge;
    int removed = 0;

    // Listed by bytes: a folder may hold names that are no text.
    for (const auto& name : FolderWalk::listFileNames (folder))
    {
        if (! isTemporaryName (name))
            continue;

        const auto path = folder.getChild (name);
#if JUCE_WINDOWS
        const auto file = path.toFile();

        if (file.existsAsFile() && file.getLastModificationTime() < cutOff && file.deleteFile())
            ++removed;
#else
        struct stat info;

        if (::lstat (path.getBytes().c_str(), &info) == 0 && S_ISREG (info.st_mode)
            && juce::Time ((juce::int64) info.st_mtime * 1000) < cutOff && PathCalls::removeFile (path))
            ++removed;
#endif
    }

    return removed;
}

TemporaryOutput::CreateResult TemporaryOutput::create()
{
    const auto folder = target.getParent();

    if (PathCalls::kindOf (folder) != PathCalls::Kind::folder)
        return CreateResult::failed;

    // Some systems take such a name for the hidden file (which ends in
    // ".part") but not for the output: refused before anything is made.
    if (! OutputFileSystem::allowsName (OutputFileSystem::of (folder), target.getFileName()))
        return CreateResult::nameNotAllowed;

#if JUCE_WINDOWS
    if (createNamed())
        return CreateResult::created;

    return failedBecauseOf ((int) GetLastError());
#else
    // A name too long for the file system fails here, not at the final
    // rename after the whole conversion.
    struct stat info;

    if (::lstat (target.getBytes().c_str(), &info) != 0 && errno == ENAMETOOLONG)
        return CreateResult::nameTooLong;

    folderHandle = ::open (folder.getBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderHandle < 0)
        return failedBecauseOf (errno);

    // Not every file system checks a name's length on a lookup, and an
    // unnamed file has no name to check until the very end.
    if (const auto maxName = ::fpathconf (folderHandle, _PC_NAME_MAX); maxName > 0 && target.getFileName().size() > (size_t) maxName)
        return CreateResult::nameTooLong;

    if (! createUnnamed() && ! createNamed())
        return failedBecauseOf (errno);

    stream = std::make_unique<DescriptorOutputStream> (fileHandle, streamBufferSize, syncBeforeCommit.load());
    return ! streamFailed() && stream->getPosition() == 0 ? CreateResult::created : CreateResult::failed;
#endif
}

TemporaryOutput::CreateResult TemporaryOutput::failedBecauseOf (int error) const
{
#if JUCE_WINDOWS
    switch ((DWORD) error)
    {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return CreateResult::folderNotWritable;
        case ERROR_FILENAME_EXCED_RANGE:
            return CreateResult::nameTooLong;
        case ERROR_INVALID_NAME:
            // Refused in every folder, whatever the volume.
            return CreateResult::nameNotAllowed;
        default:
            return CreateResult::failed;
    }
#else
    switch (error)
    {
        case EACCES:
        case EPERM:
        case EROFS:
            return CreateResult::folderNotWritable;
        case ENAMETOOLONG:
            return CreateResult::nameTooLong;
        case EINVAL:
            // What FAT, exFAT and NTFS drivers say of a name they cannot
            // hold, in a folder that takes other names (ntfs-3g on fuseblk
            // among them, which statfs cannot tell).
            return OutputFileSystem::allowsName (OutputFileSystem::Kind::ntfs, target.getFileName()) ? CreateResult::failed
                                                                                                     : CreateResult::nameNotAllowed;
        default:
            return CreateResult::failed;
    }
#endif
}

#if ! JUCE_WINDOWS
bool TemporaryOutput::createUnnamed()
{
#ifdef O_TMPFILE
    if (! unnamedFilesAllowed)
        return false;

    // Fails on file systems without unnamed files (EOPNOTSUPP, or EISDIR
    // from old kernels); any other failure, the named way reports.
    fileHandle = ::openat (folderHandle, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    unnamed = fileHandle >= 0;
    temporaryExists = unnamed;
    return unnamed;
#else
    return false;
#endif
}

bool TemporaryOutput::streamFailed() const
{
    return ! static_cast<DescriptorOutputStream&> (*stream).getStatus().wasOk();
}
#endif

bool TemporaryOutput::hasUnnamedFiles (const FilePath& folder)
{
#if ! JUCE_WINDOWS && defined(O_TMPFILE)
    if (! unnamedFilesAllowed)
        return false;

    const auto handle = ::open (folder.getBytes().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);

    if (handle < 0)
        return errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL;

    ::close (handle);
    return true;
#else
    juce::ignoreUnused (folder);
    return false;
#endif
}

bool TemporaryOutput::createNamed()
{
    const auto folder = target.getParent();
    juce::Random random;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto name = makeTemporaryName (target.getFileName(), random);
        const auto candidate = folder.getChild (name);

#if JUCE_WINDOWS
        auto handle = CreateFileW (candidate.toFile().getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);

        if (handle != INVALID_HANDLE_VALUE)
        {
            CloseHandle (handle);
            temporary = candidate;
            temporaryExists = true;
            auto fileStream = std::make_unique<juce::FileOutputStream> (temporary.toFile(), streamBufferSize);
            const auto ok = fileStream->openedOk() && fileStream->getPosition() == 0;
            stream = std::move (fileStream);
            return ok;
        }

        const auto error = GetLastError();

        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
#else
        fileHandle = ::openat (folderHandle, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fileHandle >= 0)
        {
            temporary = candidate;
            temporaryExists = true;
            return true;
        }

        if (errno != EEXIST)
            return false;
#endif
        // A rare clash of names: draw another.
    }

    return false;
}

bool TemporaryOutput::outgrewFileSystem() const noexcept
{
#if JUCE_WINDOWS
    return false;
#else
    return tooLarge || (stream != nullptr && static_cast<const DescriptorOutputStream&> (*stream).wasTooLarge());
#endif
}

bool TemporaryOutput::finish (juce::int64 expectedSize)
{
    if (stream == nullptr)
        return false;

    stream->flush();

#if JUCE_WINDOWS
    const bool ok = static_cast<juce::FileOutputStream&> (*stream).getStatus().wasOk();
    stream.reset();

    // The stream cannot report a failure when the file is closed; a size
    // check afterwards catches data that never arrived.
    if (! ok || temporary.toFile().getSize() != expectedSize)
        return false;

    if (! syncBeforeCommit)
        return true;

    // The move is written through, but not the data: flush it first, so a
    // power cut can never leave the name on a file without its contents.
    auto handle = CreateFileW (temporary.toFile().getFullPathName().toWideCharPointer(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const auto flushed = FlushFileBuffers (handle) != 0;
    CloseHandle (handle);
    return flushed;
#else
    static_cast<DescriptorOutputStream&> (*stream).waitForSync();
    const bool ok = ! streamFailed();
    tooLarge = static_cast<DescriptorOutputStream&> (*stream).wasTooLarge();
    stream.reset();

    struct stat info;

    if (! ok || ::fstat (fileHandle, &info) != 0 || info.st_size != expectedSize)
        return false;

    // The data must be on the disk before the name is: otherwise a power cut
    // can leave a complete-looking but empty output, which the next run
    // would skip as already there.
    return ! syncBeforeCommit || ::fdatasync (fileHandle) == 0;
#endif
}

TemporaryOutput::TargetState TemporaryOutput::inspectTarget (const FilePath& file)
{
    // Anything that cannot even be looked at is left for the create or the
    // commit to report.
#if JUCE_WINDOWS
    return stateOf (file);
#else
    return stateOf (AT_FDCWD, file.getBytes().c_str());
#endif
}

TemporaryOutput::CommitResult TemporaryOutput::commit()
{
    jassert (stream == nullptr);
    auto result = nameTarget();

    // An empty file at the name is no output. A young one may be another
    // run's claim that its rename replaces any moment; an old one is what a
    // run killed in between left, and makes way. What was moved aside but
    // turned out not to be that went back: a second look says what it is.
    for (int attempt = 0; attempt < 3 && result == CommitResult::targetExists; ++attempt)
    {
        const auto state = inspectTarget (target);

        if (state == TargetState::taken)
            break;

        if (state == TargetState::unfinished)
            result = CommitResult::targetUnfinished;
        else if (state == TargetState::free || moveLeftoverAside())
            result = nameTarget();
    }

    // A leftover that could not be moved is still no output.
    if (result == CommitResult::targetExists && inspectTarget (target) != TargetState::taken)
        result = CommitResult::targetUnfinished;

    if (result == CommitResult::committed)
        temporaryExists = false;

    return result;
}

#if JUCE_WINDOWS
TemporaryOutput::CommitResult TemporaryOutput::nameTarget()
{
    return renameWithoutReplacing (temporary);
}

TemporaryOutput::CommitResult TemporaryOutput::renameWithoutReplacing (const FilePath& from)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails if the name is taken.
    if (MoveFileExW (from.toFile().getFullPathName().toWideCharPointer(), target.toFile().getFullPathName().toWideCharPointer(), MOVEFILE_WRITE_THROUGH))
    {
        SetFileAttributesW (target.toFile().getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
        return CommitResult::committed;
    }

    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? CommitResult::targetExists
                                                                       : CommitResult::failed;
}

bool TemporaryOutput::moveLeftoverAside()
{
    juce::Random random;
    const auto aside = target.getParent().getChild (makeTemporaryName (target.getFileName(), random));

    // Under a hidden name of ours first, so that only the empty file goes,
    // whatever another run may have put at the name meanwhile.
    if (! MoveFileExW (target.toFile().getFullPathName().toWideCharPointer(), aside.toFile().getFullPathName().toWideCharPointer(), MOVEFILE_WRITE_THROUGH))
        return GetLastError() == ERROR_FILE_NOT_FOUND;

    reached (Step::movedAside);

    if (stateOf (aside) == TargetState::leftover)
        return DeleteFileW (aside.toFile().getFullPathName().toWideCharPointer()) != 0;

    // Another run's output, or its fresh claim, arrived in between: it goes
    // back.
    renameWithoutReplacing (aside);
    return false;
}
#else
TemporaryOutput::CommitResult TemporaryOutput::nameTarget()
{
    if (! unnamed)
        return renameWithoutReplacing (temporary.getFileName());

    // The target by its full path: if the folder was moved away meanwhile,
    // the output must not turn up under a name nobody was told about.
    const auto& to = target.getBytes();

    // linkat never replaces an existing name. Naming a file by its handle
    // alone (AT_EMPTY_PATH) needs a privilege; its /proc link does not.
    const auto self = "/proc/self/fd/" + std::to_string (fileHandle);

    if (::linkat (AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return CommitResult::committed;

    if (errno == EEXIST)
        return CommitResult::targetExists;

    if (errno == ENOENT && ::access ("/proc/self/fd", F_OK) != 0 && ::linkat (fileHandle, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return CommitResult::committed;

    return errno == EEXIST ? CommitResult::targetExists : CommitResult::failed;
}

TemporaryOutput::CommitResult TemporaryOutput::renameWithoutReplacing (const std::string& from)
{
    // `from` is in the folder we hold; the target by its full path, as above.
    const auto& to = target.getBytes();

#if JUCE_LINUX || JUCE_ANDROID
    if (renameWithoutReplacingAllowed)
    {
        if (::renameat2 (folderHandle, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return CommitResult::committed;

        if (errno == EEXIST)
            return CommitResult::targetExists;

        // Only a file system that lacks the flag makes us try the other ways.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
            return CommitResult::failed;
    }
#endif

    // A hard link never replaces an existing name either. Killed before the
    // hidden name goes, the output is complete and the hidden name a link
    // to it that the day-old sweep removes.
    if (hardLinksAllowed)
    {
        if (::linkat (folderHandle, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0)
        {
            reached (Step::linked);
            ::unlinkat (folderHandle, from.c_str(), 0);
            return CommitResult::committed;
        }

        if (errno == EEXIST)
            return CommitResult::targetExists;
    }

    // No hard links (FAT and the like): claim the name with an exclusive
    // create, then rename over that empty file of our own. Killed in
    // between, the empty file is what inspectTarget() calls unfinished.
    const auto claim = ::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (claim < 0)
        return errno == EEXIST ? CommitResult::targetExists : CommitResult::failed;

    ::close (claim);
    reached (Step::claimed);

    if (::renameat (folderHandle, from.c_str(), AT_FDCWD, to.c_str()) == 0)
        return CommitResult::committed;

    ::unlink (to.c_str());
    return CommitResult::failed;
}

bool TemporaryOutput::moveLeftoverAside()
{
    juce::Random random;
    const auto aside = makeTemporaryName (target.getFileName(), random);
    const auto& from = target.getBytes();

    // Under a hidden name of ours first, so that only the empty file goes,
    // whatever another run may have put at the name meanwhile. Killed here,
    // the hidden file is swept like any other.
    if (::renameat (AT_FDCWD, from.c_str(), folderHandle, aside.c_str()) != 0)
        return errno == ENOENT;

    reached (Step::movedAside);

    if (stateOf (folderHandle, aside.c_str()) == TargetState::leftover)
        return ::unlinkat (folderHandle, aside.c_str(), 0) == 0;

    // Another run's output, or its fresh claim, arrived in between: it goes
    // back.
    renameWithoutReplacing (aside);
    return false;
}
#endif
