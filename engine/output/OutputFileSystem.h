#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>

/** What the file system of an output's folder refuses that Linux's own take:
    FAT, exFAT and NTFS (a stick carried to a sampler or a car) keep some
    characters for themselves, and FAT32 holds no file of 4 GiB or more.
    Asked only of a folder an output is about to go into. */
class OutputFileSystem
{
public:
    enum class Kind
    {
        fat, // vfat, msdos: FAT12/16/32
        exfat,
        ntfs, // ntfs3, the old ntfs driver, or an NTFS volume on Windows
        other // anything else, fuseblk (ntfs-3g or not) included
    };

    /** The kind of the file system `folder` is on; `other` where it cannot
        be told. */
    static Kind of (const FilePath& folder);

    /** Whether a file system of this kind can hold a file of this name
        (bytes, not necessarily UTF-8): no control character nor any of
        : ? * " \ | < >, and on FAT no dot or space at the end. */
    static bool allowsName (Kind kind, const std::string& name);

    /** Whether every name of `output` not yet on the disk (its own, and
        those of the folders still to be made for it) can be held by the
        file system of the nearest folder that is there. */
    static bool allowsNewNames (const FilePath& output);

    /** The largest file this kind holds, in bytes; -1 for no limit worth
        checking. */
    static juce::int64 largestFile (Kind kind);

    /** For tests: report `kind` for `folder` (by its bytes), whatever it is
        on; `other` again undoes it. */
    static void setKindForTests (const FilePath& folder, Kind kind);
};
