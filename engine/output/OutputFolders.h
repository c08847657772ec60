#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

/** The folders one batch writes into, for what is done once per folder and
    batch: before the first output, clearing out what a killed run left
    (only where outputs go through named temporary files); making the
    missing folders of an output's path; and at the end, removing again the
    folders it made that nothing went into, and making the new names
    durable with one sync of each folder.

    Any thread may call prepare(), make() and noteWritten();
    removeEmptyMade() and syncAll() once, after the last output. */
class OutputFolders
{
public:
    /** Call before writing into `folder`; does its work the first time. */
    void prepare (const FilePath& folder);

    /** Makes `folder` and its missing parents; true if it is a folder now.
        Only the folders this call made are noted as made: one made at the
        same moment by another thread or process is taken as there. */
    bool make (const FilePath& folder);

    /** Removes every folder make() made that is empty now, the deepest
        first, so that a folder emptied by the removal of its own goes too.
        A folder that holds anything stays, and so does a link put in a
        made folder's place: neither is followed. */
    void removeEmptyMade();

    /** Call after an output got its name in `folder`. */
    void noteWritten (const FilePath& folder);

    /** Flushes every folder written into to the disk. */
    void syncAll();

private:
    std::mutex lock;
    std::set<FilePath> prepared, written, made;
};
