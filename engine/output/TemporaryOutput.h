#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>

/** Where an output is written before it gets its real name, so that the name
    only ever appears for complete data that has reached the disk.

    On Linux this is an unnamed file in the target's folder (O_TMPFILE): if
    the process dies, nothing at all is left. Where the file system has no
    unnamed files (FAT, exFAT, some network mounts), and on Windows, it is a
    hidden ".part" file next to the target, deleted by the destructor unless
    committed, even when the folder was moved away meanwhile. Its name is cut
    to fit the file system's limit however long the target's name is.

    One thread uses an object; the static functions may be called from any. */
class TemporaryOutput
{
public:
    explicit TemporaryOutput (const FilePath& targetFile);
    ~TemporaryOutput();

    enum class CreateResult
    {
        created,
        folderNotWritable, // permissions, or a read-only file system
        nameTooLong, // the target's name or path is longer than its file system takes
        failed // anything else: the folder is gone, or no file could be made
    };

    /** Creates the temporary file and its stream, or says why it could not. */
    CreateResult create();

    juce::OutputStream& getStream() noexcept { return *stream; }

    /** Flushes the stream and the file's data to the disk; false if anything
        was not written or the file does not have the expected size. */
    bool finish (juce::int64 expectedSize);

    enum class CommitResult
    {
        committed,
        targetExists,
        failed
    };

    /** Gives the finished file its real name, never replacing anything that
        has appeared at that name in the meantime. */
    CommitResult commit();

    /** True while the output is an unnamed file. */
    bool isUnnamed() const noexcept { return unnamed; }

    /** Whether `folder`'s file system has unnamed files (always false on
        Windows, or after setUnnamedFilesAllowed (false)). */
    static bool hasUnnamedFiles (const FilePath& folder);

    /** Deletes the hidden files this class names in `folder` that have not
        been modified for `maxAge`: what a killed run left behind. Returns
        how many went. */
    static int removeStaleFiles (const FilePath& folder, juce::RelativeTime maxAge);

    /** Whether a file name is one this class gives its hidden files. */
    static bool isTemporaryName (const juce::String& fileName);
    static bool isTemporaryName (const std::string& fileNameBytes);

    /** For tests: behave as on a file system without unnamed files. */
    static void setUnnamedFilesAllowed (bool allowed) noexcept;

    /** For benchmarks: skip the flush to the disk before the name is given,
        to measure what it costs. */
    static void setSyncBeforeCommit (bool shouldSync) noexcept;

private:
    bool createNamed();
    CreateResult failedBecauseOf (int error) const;
    CommitResult renameWithoutReplacing();

    /** The hidden name for a target's name: bytes, cut at a whole UTF-8
        character where the name is text. */
    static std::string makeTemporaryName (const std::string& targetName, juce::Random& random);

    FilePath target, temporary;
    std::unique_ptr<juce::OutputStream> stream;
    bool temporaryExists = false, unnamed = false;

#if ! JUCE_WINDOWS
    bool createUnnamed();
    bool streamFailed() const;

    // The folder itself, so that the temporary file is named or removed in
    // it even if someone moves the folder while we write.
    int folderHandle = -1;
    int fileHandle = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};
