#pragma once

#include "FilePath.h"

#include <vector>

/** The files under a folder, read by their bytes (a name in any encoding,
    a path longer than the system takes whole).

    Links to folders are followed, but never into a folder already being
    walked above, nor one the given folder is in (a link back up the tree):
    a folder is known by its device and inode (on Windows, its volume's
    serial number and its file index).
    A file reached by several paths is listed once, by the shortest.

    Pure function of the file system: callable from any thread. */
class FolderWalk
{
public:
    /** Every entry under `folder` that is not a folder (files, and sockets,
        FIFOs or devices, for the worker to refuse by name), in no order;
        dangling links left out. */
    static std::vector<FilePath> findFiles (const FilePath& folder);

    /** The names directly in `folder` of what is not a folder, links not
        followed. */
    static std::vector<std::string> listFileNames (const FilePath& folder);
};
