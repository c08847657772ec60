#include "OutputFolders.h"

#include "PathCalls.h"
#include "TemporaryOutput.h"

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <unistd.h>
#endif

void OutputFolders::prepare (const FilePath& folder)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! prepared.insert (folder).second)
            return;
    }

    // Unnamed files leave nothing behind; only named ones need clearing.
    if (PathCalls::kindOf (folder) == PathCalls::Kind::folder && ! TemporaryOutput::hasUnnamedFiles (folder))
        TemporaryOutput::removeStaleFiles (folder, juce::RelativeTime::hours (TemporaryOutput::staleAfterHours));
}

void OutputFolders::noteWritten (const FilePath& folder)
{
    const std::lock_guard<std::mutex> guard (lock);
    written.insert (folder);
}

void OutputFolders::syncAll()
{
    std::set<FilePath> folders;

    {
        const std::lock_guard<std::mutex> guard (lock);
        folders.swap (written);
    }

#if JUCE_WINDOWS
    // Every move was written through already.
    juce::ignoreUnused (folders);
#else
    for (const auto& path : folders)
    {
        const auto handle = ::open (path.getBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (handle >= 0)
        {
            ::fsync (handle);
            ::close (handle);
        }
    }
#endif
}
