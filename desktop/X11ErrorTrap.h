#pragma once

// Included only by the X11 code's .cpp files: Xlib's macros (None, Bool,
// Status) must not reach the rest of the program.
#include <X11/Xlib.h>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

/** A window that vanishes (a requestor, a drag's source, a window being
    raised) makes our requests to it fail. Xlib's default handler would end the program for
    that; errors on our own connections are only noted (on the thread that made the request, the
    only one using that connection), all others go to the handler there
    was before. Xlib's handler is one for the whole process: all our X11
    code goes through this one rather than swapping handlers of its own. */
class X11ErrorTrap
{
public:
    static void watch (Display* display)
    {
        std::call_once (installed, []
                        { previous = XSetErrorHandler (handle); });
        const std::lock_guard<std::mutex> lock (mutex);
        displays().push_back (display);
    }

    static void unwatch (Display* display)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& list = displays();
        list.erase (std::remove (list.begin(), list.end(), display), list.end());
    }

    /** True if a request on this thread's connection failed since the last
        call; waits for the server's answers first. */
    static bool failedSinceLastCheck (Display* display)
    {
        XSync (display, False);
        return std::exchange (errorSeen, false);
    }

private:
    static int handle (Display* display, XErrorEvent* error)
    {
        bool ours = false;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto& list = displays();
            ours = std::find (list.begin(), list.end(), display) != list.end();
        }

        if (ours)
        {
            errorSeen = true;
            return 0;
        }

        return previous != nullptr ? previous (display, error) : 0;
    }

    static std::vector<Display*>& displays()
    {
        static std::vector<Display*> list;
        return list;
    }

    static inline std::once_flag installed;
    static inline std::mutex mutex;
    static inline XErrorHandler previous = nullptr;
    static inline thread_local bool errorSeen = false;
};
