// Drops a text/uri-list onto a window as a file manager does (XDND 5,
// through the window's proxy if it names one), serving the list itself,
// and exits 0 only if the drop was taken.
//   xdnd_drop <window id> <uri list>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace
{
// Both are set in main before any helper runs; send puts source into each message so that the
// target knows which window to answer.
Display* display = nullptr;
Window source = None;

Atom atom (const char* name) { return XInternAtom (display, name, False); }

// Reads one window id from a property of w, or gives None when the property is absent, has another
// type or is empty.
Window windowProperty (Window w, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window value = None;
    if (XGetWindowProperty (display, w, atom (name), 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success && data != nullptr)
    {
        // Xlib hands back format 32 data as an array of longs, whatever their size, so the value
        // can be read as a Window.
        if (format == 32 && count == 1)
            value = *reinterpret_cast<const Window*> (data);
        XFree (data);
    }
    return value;
}

// The event is delivered to `to`, while its window field names target: with a proxy the two
// differ, and the proxy learns from the field which window is meant.
void send (Window to, Window target, const char* type, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom (type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent (display, to, False, NoEventMask, &event);
    XFlush (display);
}

/** Waits for a client message of `type`, answering requests for the list meanwhile. */
bool waitFor (const char* type, const char* list, XEvent& event)
{
    const auto wanted = atom (type);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (std::chrono::steady_clock::now() < deadline)
    {
        // Xlib's queue is emptied before polling, since events it has already read no longer make
        // the socket readable.
        while (XPending (display) > 0)
        {
            XNextEvent (display, &event);
            // On true, event still holds the matching message for the caller to inspect; other
            // messages read on the way are dropped.
            if (event.type == ClientMessage && event.xclient.message_type == wanted)
                return true;

            if (event.type == SelectionRequest)
            {
                const auto& request = event.xselectionrequest;
                XEvent reply {};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                // None tells the requestor that the conversion was refused, and it stays so for
                // any target but the list.
                reply.xselection.property = None;
                if (request.target == atom ("text/uri-list"))
                {
                    // The data is stored before the notification goes out, because the requestor
                    // reads the property once notified.
                    XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (list), (int) std::strlen (list));
                    reply.xselection.property = request.property;
                }
                XSendEvent (display, request.requestor, False, NoEventMask, &reply);
                XFlush (display);
            }
        }

        // Waking after at most 100 ms lets the loop check its deadline even if nothing arrives.
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        ::poll (&connection, 1, 100);
    }

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: xdnd_drop <window id> <uri list>\n");
        return 2;
    }

    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;

    // Base 0 takes decimal as well as hex ids: 0x1a and 26 are the same window.
    const auto target = (Window) std::strtoul (argv[1], nullptr, 0);
    const char* list = argv[2];

    source = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    // The selection is owned before XdndEnter is sent, so the target can ask for the list from the
    // first message on.
    XSetSelectionOwner (display, atom ("XdndSelection"), source, CurrentTime);

    auto to = target;
    // A proxy counts only if its own XdndProxy names itself; an id left behind by a window that
    // has gone fails this and the target is addressed directly.
    const auto proxy = windowProperty (target, "XdndProxy");
    if (proxy != None && windowProperty (proxy, "XdndProxy") == proxy)
        to = proxy;

    // The top byte carries version 5, and the clear lowest bit says that the types fit in this
    // message.
    send (to, target, "XdndEnter", 5L << 24, (long) atom ("text/uri-list"), 0, 0);
    // The root position is packed as x in the high 16 bits and y in the low: (20, 20) becomes
    // 1310740.
    send (to, target, "XdndPosition", 0, (20L << 16) | 20, CurrentTime, (long) atom ("XdndActionCopy"));

    XEvent event;
    // Bit 0 of l[1] is the target's acceptance; event is looked at only after waitFor has filled
    // it.
    if (! waitFor ("XdndStatus", list, event) || (event.xclient.data.l[1] & 1) == 0)
    {
        std::fprintf (stderr, "xdnd_drop: the window refused the drag (proxy %s)\n", to == target ? "none" : "found");
        return 1;
    }

    send (to, target, "XdndDrop", 0, CurrentTime, 0, 0);
    // The list may be requested only after the drop, so this wait serves it too.
    if (! waitFor ("XdndFinished", list, event) || (event.xclient.data.l[1] & 1) == 0)
    {
        std::fprintf (stderr, "xdnd_drop: the drop was not taken\n");
        return 1;
    }

    XCloseDisplay (display);
    return 0;
}
