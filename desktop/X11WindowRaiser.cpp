#include "X11WindowRaiser.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
#include "X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <vector>

namespace
{
/** The first 32-bit item of a window property, if it has one. */
bool readCardinal (Display* display, Window window, Atom property, Atom type, unsigned long& value)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, property, 0, 1, False, type, &actualType, &actualFormat, &count, &remaining, &data) != Success)
        return false;

    const auto found = actualType == type && actualFormat == 32 && count == 1 && data != nullptr;
    if (found)
        value = *reinterpret_cast<unsigned long*> (data); // format 32 items are longs in Xlib

    if (data != nullptr)
        XFree (data);

    return found;
}

/** The windows the window manager manages, or without one the root's children. */
std::vector<Window> topLevelWindows (Display* display, Window root, Atom clientList, bool& managed)
{
    std::vector<Window> windows;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, root, clientList, 0, 1 << 16, False, XA_WINDOW, &actualType, &actualFormat, &count, &remaining, &data) == Success
        && actualType == XA_WINDOW && actualFormat == 32 && data != nullptr)
    {
        const auto* list = reinterpret_cast<const Window*> (data);
        windows.assign (list, list + count);
    }

    if (data != nullptr)
        XFree (data);

    managed = ! windows.empty();
    if (managed)
        return windows;

    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;

    if (XQueryTree (display, root, &rootReturn, &parent, &children, &childCount) != 0 && children != nullptr)
    {
        windows.assign (children, children + childCount);
        XFree (children);
    }

    return windows;
}

/** The server's time now, from the PropertyNotify of an empty append to a
    window of our own. The activation must carry a time at least as late as
    the click that asked for it: the main window took the focus with that
    click's time, and a request stamped earlier is dropped by the server. */
Time currentServerTime (Display* display, Window root)
{
    const auto window = XCreateSimpleWindow (display, root, -1, -1, 1, 1, 0, 0, 0);
    XSelectInput (display, window, PropertyChangeMask);
    const auto property = XInternAtom (display, "_SONDREL_SERVER_TIME", False);
    XChangeProperty (display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);

    XEvent event {};
    XWindowEvent (display, window, PropertyChangeMask, &event);
    XDestroyWindow (display, window);
    return event.xproperty.time;
}
} // namespace

bool X11WindowRaiser::bringForward (int processId)
{
    if (processId <= 0)
        return false;

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // A window may vanish between listing and asking: that is no error
    // here. The trap, not a handler of our own swapped in and out, since
    // Xlib has one for the whole process and the clipboard's thread may be
    // relying on it meanwhile.
    X11ErrorTrap::watch (display);

    const auto root = DefaultRootWindow (display);
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    const auto activeAtom = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
    const auto clientList = XInternAtom (display, "_NET_CLIENT_LIST", False);

    bool managed = false;
    bool found = false;
    Time now = CurrentTime;

    for (const auto window : topLevelWindows (display, root, clientList, managed))
    {
        unsigned long pid = 0;
        if (! readCardinal (display, window, pidAtom, XA_CARDINAL, pid) || pid != (unsigned long) processId)
            continue;

        found = true;

        if (managed)
        {
            if (now == CurrentTime)
                now = currentServerTime (display, root);

            // Source 2 (a pager, acting for the user): window managers that
            // keep applications from stealing the focus still obey it.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = activeAtom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;
            event.xclient.data.l[1] = (long) now;
            XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }

        XRaiseWindow (display, window);
    }

    // Waits for the answers, and leaves no error noted for this thread.
    X11ErrorTrap::failedSinceLastCheck (display);
    X11ErrorTrap::unwatch (display);
    XCloseDisplay (display);
    return found;
}

#else

bool X11WindowRaiser::bringForward (int)
{
    return false;
}

#endif
