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

    The name is given by a rename that refuses to replace, else a hard link;
    only where the file system has neither is the name claimed first with an
    empty file that the rename then replaces. An empty file at a target's
    name is therefore never taken for an output: it is unfinished, and once
    it is old enough that no run can still be about to rename over it, a
    leftover that the next output replaces.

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
        nameNotAllowed, // the target's name has characters its file system refuses
        failed // anything else: the folder is gone, or no file could be made
    };

    /** Creates the temporary file and its stream, or says why it could not. */
    CreateResult create();

    juce::OutputStream& getStream() noexcept { return *stream; }

    /** Whether writing failed because the file outgrew what its file system
        holds (FAT32's 4 GiB) or the process may write. */
    bool outgrewFileSystem() const noexcept;

    /** Flushes the stream and the file's data to the disk; false if anything
        was not written or the file does not have the expected size. */
    bool finish (juce::int64 expectedSize);

    enum class CommitResult
    {
        committed,
        targetExists,
        targetUnfinished, // an empty file, not yet a leftover, holds the name
        failed
    };

    /** Gives the finished file its real name, never replacing anything that
        has appeared at that name in the meantime but a leftover. */
    CommitResult commit();

    /** What is at a target's name, as far as giving an output that name
        goes. */
    enum class TargetState
    {
        free, // nothing, not even a dangling link
        taken, // anything but an empty regular file: never replaced
        unfinished, // an empty file modified within staleAfterHours (or in the future)
        leftover // an empty file older than that: what a run killed while naming its output left
    };

    static TargetState inspectTarget (const FilePath& target);

    /** How old a hidden file of ours, or an empty file at a target's name,
        must be before it is removed: old enough that no running conversion
        can still own it. */
    static constexpr double staleAfterHours = 24.0;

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

    /** For tests: behave as on a file system whose rename cannot refuse to
        replace (and so try a hard link next), or without hard links (and so
        claim the name first). */
    static void setRenameWithoutReplacingAllowed (bool allowed) noexcept;
    static void setHardLinksAllowed (bool allowed) noexcept;

    /** The instants between two changes to the folder while an output is
        named, where a killed run leaves the folder in a state of its own. */
    enum class Step
    {
        linked, // the output's name is a hard link; the hidden name is still there
        claimed, // an empty file of ours holds the output's name
        movedAside // a leftover at the output's name was moved to a hidden name
    };

    /** For tests: called at each step (for instance to kill the process
        there); nullptr for none. */
    static void setStepHook (void (*hook) (Step)) noexcept;

    /** For benchmarks: skip the flush to the disk before the name is given,
        to measure what it costs. */
    static void setSyncBeforeCommit (bool shouldSync) noexcept;

private:
    bool createNamed();
    CreateResult failedBecauseOf (int error) const;
    CommitResult nameTarget();
    bool moveLeftoverAside();

    /** The hidden name for a target's name: bytes, cut at a whole UTF-8
        character where the name is text. */
    static std::string makeTemporaryName (const std::string& targetName, juce::Random& random);

    FilePath target, temporary;
    std::unique_ptr<juce::OutputStream> stream;
    bool temporaryExists = false, unnamed = false, tooLarge = false;

#if JUCE_WINDOWS
    CommitResult renameWithoutReplacing (const FilePath& from);
#else
    CommitResult renameWithoutReplacing (const std::string& from);
    bool createUnnamed();
    bool streamFailed() const;

    // The folder itself, so that the temporary file is named or removed in
    // it even if someone moves the folder while we write.
    int folderHandle = -1;
    int fileHandle = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};
