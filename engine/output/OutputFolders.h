#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

/** The folders one batch writes into, for what is done once per folder and
    batch: before the first output, clearing out what a killed run left
    (only where outputs go through named temporary files), and at the end,
    making the new names durable with one sync of each folder.

    Any thread may call prepare() and noteWritten(); syncAll() once, after
    the last output. */
class OutputFolders
{
public:
    /** Call before writing into `folder`; does its work the first time. */
    void prepare (const FilePath& folder);

    /** Call after an output got its name in `folder`. */
    void noteWritten (const FilePath& folder);

    /** Flushes every folder written into to the disk. */
    void syncAll();

private:
    std::mutex lock;
    std::set<FilePath> prepared, written;
};
