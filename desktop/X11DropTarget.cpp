/*
 * Receives files dragged from other programs over the XDND protocol, through a hidden window that
 * attach() names as the proxy of a top-level window. A serving thread reads the source's messages:
 * an enter decides whether the drag offers a URI list, positions are answered with that decision,
 * and a drop fetches the list as a selection, in pieces if need be. urisOf() then picks out the
 * file URIs, which go to the callbacks. The state of the drag belongs to that thread, and the
 * callbacks run on it. Elsewhere than on X11, attach() fails.
 */
#include "X11DropTarget.h"

juce::StringArray X11DropTarget::urisOf (const std::string& uriList)
{
    juce::StringArray uris;
    std::string uri;

    const auto take = [&]
    {
        // Comments start with '#'; only file URIs name files here.
        if (uri.size() > 5 && uri[0] != '#' && juce::String (uri.substr (0, 5)).equalsIgnoreCase ("file:"))
            uris.add (juce::String (uri));
        uri.clear();
    };

    constexpr char hex[] = "0123456789ABCDEF";
    for (const auto c : uriList)
    {
        const auto byte = (unsigned char) c;
        if (c == '\r' || c == '\n')
            take();
        else if (byte > 0x20 && byte < 0x7f)
            uri += c;
        else
        {
            // A source that sends bytes unencoded still names those bytes.
            uri += '%';
            // The high half of the byte comes first: 0xE9 gives "E", then "9".
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }

    // The last line may come without a break.
    take();
    return uris;
}

#if JUCE_LINUX || JUCE_BSD
#include "X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{
// A long, because Xlib reads format 32 property data as longs.
constexpr long xdndVersion = 5;
}

class X11DropTarget::Server
{
public:
    // If the display or the pipe fails, display stays null, attach() refuses and the destructor
    // does nothing. The thread starts last, once the window and the atoms are ready for it.
    Server (Options o, Callbacks c)
        : options (std::move (o)), callbacks (std::move (c))
    {
        display = openDisplay();
        if (display == nullptr)
            return;

        int fds[2];
        if (::pipe (fds) != 0)
        {
            XCloseDisplay (display);
            display = nullptr;
            return;
        }
        wakeReadEnd = fds[0];
        wakeWriteEnd = fds[1];
        ::fcntl (wakeReadEnd, F_SETFL, O_NONBLOCK);

        X11ErrorTrap::watch (display);

        xdndAware = XInternAtom (display, "XdndAware", False);
        xdndProxy = XInternAtom (display, "XdndProxy", False);
        xdndEnter = XInternAtom (display, "XdndEnter", False);
        xdndPosition = XInternAtom (display, "XdndPosition", False);
        xdndStatus = XInternAtom (display, "XdndStatus", False);
        xdndLeave = XInternAtom (display, "XdndLeave", False);
        xdndDrop = XInternAtom (display, "XdndDrop", False);
        xdndFinished = XInternAtom (display, "XdndFinished", False);
        xdndTypeList = XInternAtom (display, "XdndTypeList", False);
        xdndSelection = XInternAtom (display, "XdndSelection", False);
        xdndActionCopy = XInternAtom (display, "XdndActionCopy", False);
        uriList = XInternAtom (display, "text/uri-list", False);
        incr = XInternAtom (display, "INCR", False);
        property = XInternAtom (display, "SONDREL_DROP", False);

        // Never mapped: the sources only send it messages. A proxy names
        // itself as its own proxy, so that a source can tell it is one.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
        // Lets readSelection() see new pieces arrive in our property.
        XSelectInput (display, window, PropertyChangeMask);
        XChangeProperty (display, window, xdndAware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&xdndVersion), 1);
        XChangeProperty (display, window, xdndProxy, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&window), 1);
        // Waits until the server has the window and its marks, since attach() names the window
        // over another connection, whose requests are not ordered with ours.
        XSync (display, False);
        windowId = window;

        thread = std::thread ([this]
                              { serve(); });
    }

    ~Server()
    {
        if (display == nullptr)
            return;

        // This flag also ends a waitFor() in progress, so a slow source does not delay the join
        // until its timeout. A callback that is running must still return first, so it must not
        // wait for the thread that destroys this object.
        stopRequested = true;
        wake();
        thread.join();

        XDestroyWindow (display, window);
        XSync (display, False);
        X11ErrorTrap::unwatch (display);
        XCloseDisplay (display);
        ::close (wakeReadEnd);
        ::close (wakeWriteEnd);
    }

    // Runs on the caller's thread and reads only members that stay unchanged once the constructor
    // is done. False if either property request failed, for instance because the window no longer
    // exists.
    bool attach (unsigned long topLevel)
    {
        if (display == nullptr || topLevel == 0)
            return false;

        // A connection of the caller's own: ours belongs to our thread.
        auto* caller = openDisplay();
        if (caller == nullptr)
            return false;

        X11ErrorTrap::watch (caller);
        const Window proxy = window;
        XChangeProperty (caller, (Window) topLevel, xdndProxy, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&proxy), 1);
        // JUCE marks its windows as drop targets; without the mark, a
        // source that passed over our proxy finds none there to talk to.
        XDeleteProperty (caller, (Window) topLevel, xdndAware);
        const auto failed = X11ErrorTrap::failedSinceLastCheck (caller);
        X11ErrorTrap::unwatch (caller);
        XCloseDisplay (caller);
        return ! failed;
    }

    unsigned long windowId = 0;

private:
    using Clock = std::chrono::steady_clock;

    Display* openDisplay() const
    {
        return XOpenDisplay (options.displayName.isEmpty() ? nullptr : options.displayName.toRawUTF8());
    }

    void wake()
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (wakeWriteEnd, &byte, 1);
    }

    void serve()
    {
        while (! stopRequested)
        {
            char drain[64];
            while (::read (wakeReadEnd, drain, sizeof (drain)) > 0)
            {
            }

            // The flag is checked between events too, so a steady stream of them cannot put off
            // the stop.
            while (XPending (display) > 0 && ! stopRequested)
            {
                XEvent event;
                XNextEvent (display, &event);

                // A source addresses its messages to the window under the
                // pointer (our top-level), not to us: all that come here are ours.
                if (event.type == ClientMessage && event.xclient.format == 32)
                    handle (event.xclient);
            }

            pollfd fds[] = { { ConnectionNumber (display), POLLIN, 0 }, { wakeReadEnd, POLLIN, 0 } };
            if (XPending (display) == 0)
                ::poll (fds, 2, 1000);
        }
    }

    void handle (const XClientMessageEvent& message)
    {
        // XDND messages to a target carry the source's window in their first field.
        const auto from = (Window) message.data.l[0];

        if (message.message_type == xdndEnter)
        {
            // A source may vanish without a leave. Ending the old drag first gives its dragEntered
            // a matching dragEnded before the new one is announced.
            endDrag();
            // Set before offersUriList(), which may have to read the type list from this window.
            source = from;
            // The top-level window the source addressed, not our proxy; send() puts it in the
            // replies so that the source recognises them.
            target = message.window;
            accepting = offersUriList (message);
            if (accepting && callbacks.dragEntered)
                callbacks.dragEntered();
            return;
        }

        // Messages of another drag than the one we know are stale.
        if (source == None || from != source)
            return;

        if (message.message_type == xdndPosition)
            sendStatus();
        else if (message.message_type == xdndLeave)
            endDrag();
        else if (message.message_type == xdndDrop)
            takeDrop ((Time) message.data.l[2]);
    }

    bool offersUriList (const XClientMessageEvent& enter)
    {
        // Bit 0 of the second field says that there are more than three types. When it is clear,
        // the types stand in the last three fields, with None in those left over.
        if ((enter.data.l[1] & 1) == 0)
            return enter.data.l[2] == (long) uriList || enter.data.l[3] == (long) uriList || enter.data.l[4] == (long) uriList;

        // More than three types: the source lists them on its window.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        auto found = false;

        // Reads up to 1024 units of 32 bits, so the first 1024 types are looked at.
        if (XGetWindowProperty (display, source, xdndTypeList, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success && data != nullptr)
        {
            if (format == 32)
            {
                const auto* atoms = reinterpret_cast<const unsigned long*> (data);
                for (unsigned long i = 0; i < count && ! found; ++i)
                    found = atoms[i] == uriList;
            }
            XFree (data);
        }

        // The source's window may be gone; the failure is discarded here so that a later check
        // does not report it.
        X11ErrorTrap::failedSinceLastCheck (display);
        return found;
    }

    // Needs source and target still set, so a drag's state may be cleared only after its last
    // reply.
    void send (Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = source;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) target;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent (display, source, False, NoEventMask, &event);
        // A source gone meanwhile only fails this request.
        X11ErrorTrap::failedSinceLastCheck (display);
    }

    // In the flags, bit 0 accepts the drop and bit 1 asks for further position messages: 3 is yes
    // and keep reporting, 2 is no and keep reporting.
    void sendStatus()
    {
        // The whole window accepts alike: an empty rectangle and every
        // move reported, so no position is ever answered differently.
        send (xdndStatus, accepting ? 3 : 2, 0, 0, accepting ? (long) xdndActionCopy : (long) None);
    }

    // Does nothing visible when no drag is known, and calls dragEnded only for a drag that was
    // accepted.
    void endDrag()
    {
        if (source != None && accepting && callbacks.dragEnded)
            callbacks.dragEnded();

        source = None;
        accepting = false;
    }

    // Reads the data with the time given in the drop message, replies, clears the drag and only
    // then calls back. The source therefore does not wait for the callback, and a drop ends in
    // dropped or dragEnded, not both.
    void takeDrop (Time time)
    {
        juce::StringArray uris;
        if (accepting)
        {
            std::string bytes;
            if (readSelection (time, bytes))
                uris = urisOf (bytes);
        }

        // Also false when the list was read but named no file, so the source is told that nothing
        // was taken.
        const auto taken = ! uris.isEmpty();
        send (xdndFinished, taken ? 1 : 0, taken ? (long) xdndActionCopy : (long) None, 0, 0);

        const auto wasAccepting = accepting;
        source = None;
        accepting = false;

        // A drag that was not accepted was never announced with dragEntered, so there is nothing
        // to end.
        if (! wasAccepting)
            return;

        if (taken && callbacks.dropped)
            callbacks.dropped (uris);
        else if (! taken && callbacks.dragEnded)
            callbacks.dragEnded();
    }

    /** Waits for an event of our window that `matches` accepts; false at
        the reply timeout, the overall limit or a stop. Other events meanwhile
        belong to no drag of ours: the source waits for our answer. */
    template <typename Predicate>
    bool waitFor (XEvent& event, Clock::time_point overallDeadline, Predicate matches)
    {
        // Each wait gets the full reply timeout, cut to what is left overall: with 2000 ms allowed
        // and 500 ms remaining, it lasts 500 ms.
        const auto deadline = std::min (overallDeadline, Clock::now() + std::chrono::milliseconds (options.replyTimeoutMs));

        for (;;)
        {
            // The queue is emptied before the clock is read, so an answer that has already arrived
            // counts even at the deadline.
            while (XPending (display) > 0)
            {
                XNextEvent (display, &event);
                if (event.xany.window == window && matches (event))
                    return true;
            }

            const auto now = Clock::now();
            if (now >= deadline || stopRequested)
                return false;

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - now).count();
            pollfd fds[] = { { ConnectionNumber (display), POLLIN, 0 }, { wakeReadEnd, POLLIN, 0 } };
            // At least 1 ms, because a remainder below that is cut to 0 and would make the loop
            // spin. The pipe is not drained here: only the destructor writes to it, after setting
            // stopRequested, so the next round returns.
            if (::poll (fds, 2, (int) std::clamp<long long> (left, 1, 1000)) < 0 && errno != EINTR)
                return false;
        }
    }

    /** Appends our property's bytes to `bytes` and deletes it; `type` and
        `size` say what it was. False if it is missing, not 8-bit, or too much. */
    bool takeProperty (std::string& bytes, Atom& type, size_t& size)
    {
        type = None;
        size = 0;
        // Counted in units of four bytes, as XGetWindowProperty wants it, not in bytes.
        long offset = 0;

        for (;;)
        {
            // 262144 units, or 1 MiB a slice. A property of 2.5 MiB is read at offsets 0, 262144
            // and 524288, and the third read leaves nothing remaining.
            constexpr long sliceUnits = 1L << 18;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;

            // Reads without deleting, since a deletion would tell the source to go on before all
            // slices are read.
            if (XGetWindowProperty (display, window, property, offset, sliceUnits, False, AnyPropertyType, &type, &format, &count, &remaining, &data) != Success)
                return false;

            // The limit covers all pieces gathered so far and is tested before the append, so
            // exactly maxBytes still passes. An INCR announcement holds a size rather than text,
            // so it is let through but not appended.
            const auto ok = type != None && (type == incr || (format == 8 && bytes.size() + count <= options.maxBytes));
            if (ok && type != incr)
            {
                bytes.append (reinterpret_cast<const char*> (data), count);
                size += count;
            }

            if (data != nullptr)
                XFree (data);

            if (! ok)
            {
                XDeleteProperty (display, window, property);
                return false;
            }

            if (type == incr || remaining == 0)
                break;

            offset += sliceUnits;
        }

        // Deleting an INCR announcement or a piece asks for the next piece.
        XDeleteProperty (display, window, property);
        XFlush (display);
        return true;
    }

    bool readSelection (Time time, std::string& bytes)
    {
        const auto overallDeadline = Clock::now() + std::chrono::milliseconds (options.overallTimeoutMs);

        // Removes what an earlier, broken-off read may have left, so that it is not taken for this
        // answer.
        XDeleteProperty (display, window, property);
        XConvertSelection (display, xdndSelection, uriList, property, window, time);
        XFlush (display);

        XEvent event;
        if (! waitFor (event, overallDeadline, [this] (const XEvent& e)
                       { return e.type == SelectionNotify && e.xselection.selection == xdndSelection; }))
            return false;

        // The source could not deliver the list in the type asked for.
        if (event.xselection.property == None)
            return false;

        Atom type = None;
        size_t size = 0;
        if (! takeProperty (bytes, type, size))
            return false;

        if (type != incr)
            return true;

        // A source puts its announcement before it sends SelectionNotify, so the wait above has
        // already discarded that PropertyNotify. The next new value is therefore the first piece,
        // put after takeProperty() deleted the announcement.
        for (;;)
        {
            // The reply timeout starts anew with each piece, while overallDeadline bounds them all
            // together.
            if (! waitFor (event, overallDeadline, [this] (const XEvent& e)
                           { return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue; }))
                return false;

            // A piece is bytes, never another announcement; the empty one ends it.
            if (! takeProperty (bytes, type, size) || type == incr)
                return false;

            // size is that of this piece alone, whereas bytes holds everything so far.
            if (size == 0)
                return true;
        }
    }

    const Options options;
    // Called on the serving thread, so whatever they touch must allow for that.
    const Callbacks callbacks;
    Display* display = nullptr;
    Window window = None;
    int wakeReadEnd = -1, wakeWriteEnd = -1;
    std::atomic<bool> stopRequested { false };
    std::thread thread;

    Atom xdndAware = None, xdndProxy = None, xdndEnter = None, xdndPosition = None, xdndStatus = None, xdndLeave = None,
         xdndDrop = None, xdndFinished = None, xdndTypeList = None, xdndSelection = None, xdndActionCopy = None,
         uriList = None, incr = None, property = None;

    // The drag in progress (source None: none), as our thread alone sees it.
    Window source = None, target = None;
    // Decided once at the enter and kept until the drag ends, so all its positions get the same
    // answer.
    bool accepting = false;
};

X11DropTarget::X11DropTarget (Options options, Callbacks callbacks)
    : server (std::make_unique<Server> (std::move (options), std::move (callbacks)))
{
}

X11DropTarget::~X11DropTarget() = default;

bool X11DropTarget::attach (unsigned long topLevelWindow)
{
    return server->attach (topLevelWindow);
}

// 0 when the display could not be opened or the pipe could not be made.
unsigned long X11DropTarget::getWindow() const noexcept
{
    return server->windowId;
}

#else

class X11DropTarget::Server
{
};

// Leaves server null, so the functions below must not use it.
X11DropTarget::X11DropTarget (Options, Callbacks)
{
}

X11DropTarget::~X11DropTarget() = default;

bool X11DropTarget::attach (unsigned long)
{
    return false;
}

unsigned long X11DropTarget::getWindow() const noexcept
{
    return 0;
}

#endif
