#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

/** A FAT32 file system made in an image file and mounted on a folder
    through a loop device, for what only a real FAT does. Needs root, a
    kernel with vfat and mkfs.vfat (dosfstools); isMounted() says whether it
    worked and whyNot() why not. Unmounted when it goes; the loop device
    clears itself once unmounted (or once its handle closes, if the mount
    failed), even if the test process dies. */
class ScopedFatImage
{
public:
    ScopedFatImage (const juce::File& imageFile, const juce::File& mountPoint)
        : image (imageFile), folder (mountPoint)
    {
        reason = setUp();
    }

    ~ScopedFatImage()
    {
        if (mounted && ::umount2 (folder.getFullPathName().toRawUTF8(), 0) != 0)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return mounted; }
    const juce::String& whyNot() const noexcept { return reason; }

private:
    juce::String setUp()
    {
        if (::geteuid() != 0)
            return "mounting needs root";

        const auto mkfs = findProgram ("mkfs.vfat");

        if (mkfs.isEmpty())
            return "no mkfs.vfat (dosfstools)";

        // FAT32 wants some 33 MiB at least; the image is sparse.
        if (! image.create().wasOk() || ::truncate (image.getFullPathName().toRawUTF8(), 64 << 20) != 0)
            return "the image could not be made";

        if (! run ({ mkfs.toStdString(), "-F", "32", "-n", "STICK", image.getFullPathName().toStdString() }))
            return "mkfs.vfat failed";

        if (! folder.createDirectory().wasOk())
            return "no mount point";

        const auto imageHandle = ::open (image.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);

        if (imageHandle < 0)
            return "the image could not be opened";

        juce::String failure = "no free loop device";

        // Another process may take the device offered between the two calls.
        for (int attempt = 0; attempt < 8 && ! mounted; ++attempt)
        {
            const auto control = ::open ("/dev/loop-control", O_RDWR | O_CLOEXEC);
            const auto number = control >= 0 ? ::ioctl (control, LOOP_CTL_GET_FREE) : -1;

            if (control >= 0)
                ::close (control);

            if (number < 0)
                break;

            const auto device = "/dev/loop" + std::to_string (number);
            const auto loop = ::open (device.c_str(), O_RDWR | O_CLOEXEC);

            if (loop < 0)
                continue;

            loop_config config {};
            config.fd = (unsigned int) imageHandle;
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;

            if (::ioctl (loop, LOOP_CONFIGURE, &config) != 0)
            {
                failure = "the loop device could not be set up";
                ::close (loop);
                continue;
            }

            mounted = ::mount (device.c_str(), folder.getFullPathName().toRawUTF8(), "vfat", 0, nullptr) == 0;

            if (! mounted)
            {
                failure = "mounting failed (a kernel without vfat?): " + juce::String (std::strerror (errno));
                ::ioctl (loop, LOOP_CLR_FD, 0);
            }

            ::close (loop);

            if (! mounted)
                break;
        }

        ::close (imageHandle);
        return mounted ? juce::String() : failure;
    }

    static juce::String findProgram (const char* name)
    {
        // Root's tools are in sbin, which a user's PATH may lack.
        auto places = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
        places.addArray ({ "/usr/sbin", "/sbin" });

        for (const auto& place : places)
            if (const auto file = juce::File (place).getChildFile (name); place.isNotEmpty() && file.existsAsFile())
                return file.getFullPathName();

        return {};
    }

    /** Runs a program from an argument vector, its output to /dev/null. */
    static bool run (const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        pid_t child = 0;
        const auto started = ::posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);

        int status = 0;
        return started && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    juce::File image, folder;
    juce::String reason;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFatImage)
};
#endif
