#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <sys/stat.h>

/** The files under a folder (recursively, hidden ones included) with the
    size and a hash of each one's content, to show afterwards that nothing that was there
    changed or went, and exactly which files are new. */
class FolderSnapshot
{
public:
    explicit FolderSnapshot (const juce::File& folderToWatch)
        : folder (folderToWatch), files (take (folderToWatch))
    {
    }

    /** Files that were there and are now gone or different, one per line. */
    juce::StringArray findLostOrChanged() const
    {
        const auto now = take (folder);
        juce::StringArray lost;

        for (const auto& [path, hash] : files)
        {
            const auto found = now.find (path);

            if (found == now.end())
                lost.add (path + " is gone");
            else if (found->second != hash)
                lost.add (path + " changed");
        }

        return lost;
    }

    /** Names (relative to the folder) of the files that were not there. */
    juce::StringArray findNew() const
    {
        juce::StringArray added;

        for (const auto& [path, hash] : take (folder))
            if (files.count (path) == 0)
                added.add (juce::File (path).getRelativePathFrom (folder));

        added.sort (false);
        return added;
    }

private:
    // FNV-1a: enough to see a change, and needs no crypto module.
    static uint64_t hash (const juce::MemoryBlock& bytes)
    {
        uint64_t h = 14695981039346656037ull;

        for (size_t i = 0; i < bytes.getSize(); ++i)
            h = (h ^ (uint8_t) bytes[i]) * 1099511628211ull;

        return h;
    }

    static std::map<juce::String, juce::String> take (const juce::File& root)
    {
        std::map<juce::String, juce::String> result;

        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        {
            const auto file = entry.getFile();
            const auto path = file.getFullPathName();
            struct stat info;

            // Links, FIFOs and devices are only noted: reading them could
            // block or never end.
            if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            {
                result[path] = "not a regular file";
                continue;
            }

            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            result[path] = juce::String (bytes.getSize()) + ":" + juce::String::toHexString ((juce::int64) hash (bytes));
        }

        return result;
    }

    juce::File folder;
    std::map<juce::String, juce::String> files;
};
