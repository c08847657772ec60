#include "TemporaryOutput.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TemporaryOutput::TemporaryOutput (const juce::File& targetFile)
    : target (targetFile)
{
}

TemporaryOutput::~TemporaryOutput()
{
    stream.reset();

#if JUCE_WINDOWS
    if (temporaryExists)
        temporary.deleteFile();
#else
    if (temporaryExists)
    {
        if (folderHandle >= 0)
            ::unlinkat (folderHandle, temporary.getFileName().toRawUTF8(), 0);
        else
            temporary.deleteFile();
    }

    if (folderHandle >= 0)
        ::close (folderHandle);
#endif
}

juce::String TemporaryOutput::makeTemporaryName (const juce::String& targetName, juce::Random& random)
{
    // A name may have 255 bytes (UTF-8 here, UTF-16 units on Windows, never
    // more than the bytes): the dot, the random part and ".part" take 23 of
    // them, so a long target name is cut, at a whole character.
    constexpr size_t maxNameBytes = 255 - 23;
    auto kept = targetName;

    while (kept.getNumBytesAsUTF8() > maxNameBytes)
        kept = kept.dropLastCharacters (1);

    return "." + kept + "." + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16) + ".part";
}

bool TemporaryOutput::create()
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return false;

#if ! JUCE_WINDOWS
    // A name too long for the file system fails here, not at the final
    // rename after the whole conversion.
    struct stat info;

    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENAMETOOLONG)
        return false;
#endif

    juce::Random random;

#if ! JUCE_WINDOWS
    folderHandle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto name = makeTemporaryName (target.getFileName(), random);
        const auto candidate = folder.getChildFile (name);

        if (createExclusively (candidate))
        {
            temporary = candidate;
            temporaryExists = true;
            break;
        }

        if (folder.getChildFile (name).exists())
            continue; // a rare clash of names: draw another

        return false;
    }

    if (! temporaryExists)
        return false;

    stream = std::make_unique<juce::FileOutputStream> (temporary, 32768);
    return stream->openedOk() && stream->getPosition() == 0;
}

bool TemporaryOutput::createExclusively (const juce::File& file) const
{
#if JUCE_WINDOWS
    auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    CloseHandle (handle);
    return true;
#else
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
#endif
}

bool TemporaryOutput::finish (juce::int64 expectedSize)
{
    if (stream == nullptr)
        return false;

    stream->flush();
    const bool ok = stream->getStatus().wasOk();
    stream.reset();

    // The stream cannot report a failure when the file is closed; a size
    // check afterwards catches data that never arrived.
    return ok && temporary.getSize() == expectedSize;
}

TemporaryOutput::CommitResult TemporaryOutput::commit()
{
    jassert (stream == nullptr);
    const auto result = renameWithoutReplacing();

    if (result == CommitResult::committed)
        temporaryExists = false;

    return result;
}

TemporaryOutput::CommitResult TemporaryOutput::renameWithoutReplacing()
{
#if JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING the move fails if the name is taken.
    if (MoveFileExW (temporary.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(), MOVEFILE_WRITE_THROUGH))
    {
        SetFileAttributesW (target.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
        return CommitResult::committed;
    }

    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? CommitResult::targetExists
                                                                       : CommitResult::failed;
#else
    const auto from = temporary.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();

#if JUCE_LINUX || JUCE_ANDROID
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return CommitResult::committed;

    if (errno == EEXIST)
        return CommitResult::targetExists;

    // Only a file system that lacks the flag makes us try the other ways.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return CommitResult::failed;
#endif

    // A hard link never replaces an existing name either.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return CommitResult::committed;
    }

    if (errno == EEXIST)
        return CommitResult::targetExists;

    // No hard links (FAT and the like): claim the name with an exclusive
    // create, then rename over that empty file of our own.
    if (! createExclusively (target))
        return errno == EEXIST ? CommitResult::targetExists : CommitResult::failed;

    if (::rename (from, to) == 0)
        return CommitResult::committed;

    ::unlink (to);
    return CommitResult::failed;
#endif
}
