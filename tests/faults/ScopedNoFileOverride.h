#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/** Root reads every folder whatever its permission bits. This takes the
    two capabilities that allow that out of the calling thread's effective
    set (they stay permitted, so they can come back), and puts them back
    when it goes. isActive() is false where that cannot be done. */
class ScopedNoFileOverride
{
public:
    ScopedNoFileOverride()
    {
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ScopedNoFileOverride()
    {
        if (active)
            ::syscall (SYS_capset, &header, saved);
    }

    bool isActive() const noexcept { return active; }

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool active = false;

    ScopedNoFileOverride (const ScopedNoFileOverride&) = delete;
    ScopedNoFileOverride& operator= (const ScopedNoFileOverride&) = delete;
};
