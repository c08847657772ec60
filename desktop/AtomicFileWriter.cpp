/*
 * Replaces a file by writing a temporary sibling, flushing it and renaming it over the target, so
 * readers find either the old content or the new. write() turns away impossible targets, then
 * writeAndReplace(), which has one version per platform, does the steps in that order and deletes
 * the temporary file if one fails. clearLeftovers() finds what an interrupted write left by the
 * same naming pattern.
 */
#include "AtomicFileWriter.h"

#include <random>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
/** Hidden, so a leftover never shows in a file manager. */
juce::File makeTemporarySibling (const juce::File& target)
{
    std::random_device device;
    // Two 32-bit draws make one 64-bit number, padded to 16 hex digits so that names have one
    // length.
    const auto suffix = juce::String::toHexString ((juce::int64) device() << 32 | device()).paddedLeft ('0', 16);
    return target.getSiblingFile ("." + target.getFileName() + "." + suffix + ".tmp");
}

using Outcome = AtomicFileWriter::Outcome;
using Failure = AtomicFileWriter::Failure;

#if JUCE_WINDOWS
Outcome writeAndReplace (const juce::File& target, const void* data, size_t size)
{
    const auto temporary = makeTemporarySibling (target);
    // CREATE_NEW refuses a name that exists, so another writer's temporary file is never
    // overwritten.
    const auto handle = CreateFileW (temporary.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return { Failure::notCreated, (int) GetLastError() };

    Outcome outcome;
    DWORD written = 0;

    // The flush comes before the rename: otherwise a crash could leave the new name on data that
    // never reached the disk.
    if (! WriteFile (handle, data, (DWORD) size, &written, nullptr) || written != (DWORD) size || ! FlushFileBuffers (handle))
        outcome = { Failure::notWritten, (int) GetLastError() };

    // Closed even after a failed write, and before the move, since the handle was opened without
    // sharing. The first error is the one kept.
    if (! CloseHandle (handle) && outcome.wasOk())
        outcome = { Failure::notWritten, (int) GetLastError() };

    // The renamed file keeps the attribute it was made with: it is not ours to hide.
    if (outcome.wasOk()
        && ! (SetFileAttributesW (temporary.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL)
              && MoveFileExW (temporary.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)))
        outcome = { Failure::notReplaced, (int) GetLastError() };

    if (! outcome.wasOk())
        DeleteFileW (temporary.getFullPathName().toWideCharPointer());

    return outcome;
}
#else
// Goes on after a short write: if 4096 of 10000 bytes were taken, the next call starts at byte
// 4096 with 5904 to go. An interrupted call is repeated; no bytes at all count as failure.
bool writeAll (int descriptor, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const auto n = ::write (descriptor, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

Outcome writeAndReplace (const juce::File& target, const void* data, size_t size)
{
    const auto temporary = makeTemporarySibling (target);
    // O_EXCL makes the open fail if the name is taken, so two writers cannot share one temporary
    // file.
    const auto descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return { Failure::notCreated, errno };

    Outcome outcome;

    if (! writeAll (descriptor, static_cast<const char*> (data), size) || ::fsync (descriptor) != 0)
        outcome = { Failure::notWritten, errno };

    if (::close (descriptor) != 0 && outcome.wasOk())
        outcome = { Failure::notWritten, errno };

    // Both names are in one folder, so the rename stays on one file system and swaps the file in a
    // single step.
    if (outcome.wasOk() && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        outcome = { Failure::notReplaced, errno };

    if (! outcome.wasOk())
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return outcome;
    }

    // The new name on the disk too, so a crash cannot bring the old one back.
    const auto folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already replaced by now, so a folder that cannot be opened or synced does not
    // turn the outcome into a failure.
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return outcome;
}
#endif
} // namespace

juce::String AtomicFileWriter::Outcome::systemMessage() const
{
#if JUCE_WINDOWS
    return {};
#else
    return systemError != 0 ? juce::String (std::strerror (systemError)) : juce::String();
#endif
}

AtomicFileWriter::Outcome AtomicFileWriter::write (const juce::File& target, const void* data, size_t size)
{
    // Checked first to give these cases a failure of their own, with no system error.
    if (! target.getParentDirectory().isDirectory())
        return { Failure::noFolder, 0 };

    if (target.isDirectory())
        return { Failure::isFolder, 0 };

    return writeAndReplace (target, data, size);
}

void AtomicFileWriter::clearLeftovers (const juce::File& target, juce::RelativeTime age)
{
    const auto abandoned = juce::Time::getCurrentTime() - age;

    // The pattern must match the names makeTemporarySibling() makes: for "a.xml" it is
    // ".a.xml.*.tmp". Hidden files are included in the search, as these are hidden.
    for (const auto& leftover : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "." + target.getFileName() + ".*.tmp"))
        if (leftover.getLastModificationTime() < abandoned)
            leftover.deleteFile();
}
