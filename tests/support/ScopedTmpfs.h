#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <sys/mount.h>

/** A small tmpfs mounted on a folder, for file systems that fill up or
    refuse writes even to root. Mounting needs root; isMounted() says
    whether it worked. Unmounted when it goes. */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& mountPoint, const char* options, unsigned long flags = 0)
        : folder (mountPoint)
    {
        folder.createDirectory();
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", flags, options) == 0;
    }

    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return mounted; }

    /** Makes the mounted file system read-only (or writable again). */
    bool setReadOnly (bool readOnly)
    {
        return mounted && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

private:
    juce::File folder;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};
#endif
