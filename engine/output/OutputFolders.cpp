#include "OutputFolders.h"

#include "TemporaryOutput.h"

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <unistd.h>
#endif

void OutputFolders::prepare (const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (! prepared.insert (folder.getFullPathName()).second)
            return;
    }

    // Unnamed files leave nothing behind; only named ones need clearing.
    if (folder.isDirectory() && ! TemporaryOutput::hasUnnamedFiles (folder))
        TemporaryOutput::removeStaleFiles (folder, juce::RelativeTime::hours (TemporaryOutput::staleAfterHours));
}

void OutputFolders::noteWritten (const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (lock);
    written.insert (folder.getFullPathName());
}

void OutputFolders::syncAll()
{
    std::set<juce::String> folders;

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
        const auto handle = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (handle >= 0)
        {
            ::fsync (handle);
            ::close (handle);
        }
    }
#endif
}
