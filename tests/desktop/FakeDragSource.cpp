/*
 * Plays the dragging side of XDND over an X connection of its own, with FakeDragSource passing
 * each call on to its Client. A drag first settles which window gets the messages, then publishes
 * the types, sends enter and position, and waits for the target's status. After that it either
 * leaves or drops and waits for the finish. The waits block the calling thread, so the target has
 * to be served from elsewhere meanwhile. Where there is neither Linux nor BSD, a stub Client gives
 * empty answers.
 */
#include "FakeDragSource.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <poll.h>

class FakeDragSource::Client
{
public:
    Client()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        // Never mapped: it only identifies the source in messages, holds XdndTypeList and receives
        // the target's replies.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        XSync (display, False);
    }

    ~Client()
    {
        if (display == nullptr)
            return;

        for (auto w : topLevels)
            XDestroyWindow (display, w);
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    unsigned long makeTopLevel()
    {
        const auto w = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
        // Xlib takes format 32 data as an array of long, even where long has 64 bits, so this must
        // not become an int.
        const long version = 5;
        XChangeProperty (display, w, atom ("XdndAware"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
        // Other connections may look at the window as soon as its id is returned, so the server
        // must have handled the requests by then.
        XSync (display, False);
        topLevels.push_back (w);
        return w;
    }

    // Asks for any type and reads without deleting. The server reports type None only for a
    // property that does not exist, so an empty property still counts as present.
    bool hasProperty (unsigned long w, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty (display, (Window) w, atom (name), 0, 1, False, AnyPropertyType, &type, &format, &count, &remaining, &data);
        if (data != nullptr)
            XFree (data);
        return type != None;
    }

    Answers drag (unsigned long topLevel, const std::vector<std::string>& types, bool drop)
    {
        Answers answers;
        const auto target = findTarget ((Window) topLevel);
        answers.messagedWindow = target;
        if (target == None)
            return answers;

        std::vector<long> atoms;
        for (const auto& name : types)
            atoms.push_back ((long) atom (name.c_str()));

        // The full list must be on the source window before XdndEnter, because the target may read
        // it as soon as that message arrives.
        XChangeProperty (display, window, atom ("XdndTypeList"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (atoms.data()), (int) atoms.size());
        XSync (display, False);

        // The top byte holds the protocol version and bit 0 says that there are more than three
        // types. Four types give 0x05000001 with the first three atoms in the message; two types
        // give 0x05000000 and a last slot of 0.
        long enter[5] = { (long) window, (5L << 24) | (atoms.size() > 3 ? 1 : 0), 0, 0, 0 };
        for (size_t i = 0; i < 3 && i < atoms.size(); ++i)
            enter[2 + i] = atoms[i];
        send (target, (Window) topLevel, "XdndEnter", enter);

        // The pointer position is packed as x in the high and y in the low 16 bits, in root
        // coordinates: here 10, 10.
        const long position[5] = { (long) window, 0, (10L << 16) | 10, CurrentTime, (long) atom ("XdndActionCopy") };
        send (target, (Window) topLevel, "XdndPosition", position);

        XEvent event;
        // Without a status the drag ends here, with messagedWindow set and the other answers
        // false.
        if (! waitFor (event, "XdndStatus"))
            return answers;
        // Bit 0 is the target's consent. The status must also name the top-level, even when the
        // messages went to its proxy.
        answers.statusAccepted = (event.xclient.data.l[1] & 1) != 0 && (Window) event.xclient.data.l[0] == (Window) topLevel;

        if (! drop)
        {
            const long leave[5] = { (long) window, 0, 0, 0, 0 };
            send (target, (Window) topLevel, "XdndLeave", leave);
            XSync (display, False);
            return answers;
        }

        // Sent whatever the status said, so a refused drag can still show how the target finishes
        // it.
        const long dropMessage[5] = { (long) window, 0, CurrentTime, 0, 0 };
        send (target, (Window) topLevel, "XdndDrop", dropMessage);

        if (waitFor (event, "XdndFinished"))
        {
            answers.finished = true;
            answers.finishedAccepted = (event.xclient.data.l[1] & 1) != 0;
        }

        return answers;
    }

private:
    Atom atom (const char* name) { return XInternAtom (display, name, False); }

    Window windowProperty (Window w, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        Window value = None;
        if (XGetWindowProperty (display, w, atom (name), 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success && data != nullptr)
        {
            // A property of another type comes back with a count of 0, so it is treated like a
            // missing one.
            if (format == 32 && count == 1)
                value = *reinterpret_cast<const Window*> (data);
            XFree (data);
        }
        return value;
    }

    /** As the protocol asks: a proxy counts only if it names itself. */
    Window findTarget (Window topLevel)
    {
        auto candidate = topLevel;
        const auto proxy = windowProperty (topLevel, "XdndProxy");
        if (proxy != None && windowProperty (proxy, "XdndProxy") == proxy)
            candidate = proxy;

        // XdndAware is read from the window that will get the messages, so with a proxy in use the
        // proxy has to carry it.
        return hasProperty (candidate, "XdndAware") ? candidate : None;
    }

    // The event goes to one window but names another: with a proxy, the window field is how the
    // receiver knows which top-level is meant. An empty event mask makes the server deliver it to
    // the client that created the receiving window.
    void send (Window to, Window topLevel, const char* type, const long (&data)[5])
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = topLevel;
        event.xclient.message_type = atom (type);
        event.xclient.format = 32;
        for (int i = 0; i < 5; ++i)
            event.xclient.data.l[i] = data[i];
        XSendEvent (display, to, False, NoEventMask, &event);
        XFlush (display);
    }

    // Throws away other events while it looks for the wanted message, and gives up after ten
    // seconds. The event is meaningful only when the result is true.
    bool waitFor (XEvent& event, const char* type)
    {
        const auto wanted = atom (type);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (std::chrono::steady_clock::now() < deadline)
        {
            // Empty Xlib's own queue before polling: events already read from the socket would not
            // wake poll. The 100 ms limit there lets the deadline be checked again.
            while (XPending (display) > 0)
            {
                XNextEvent (display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == wanted)
                    return true;
            }

            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&connection, 1, 100);
        }

        return false;
    }

    Display* display = nullptr;
    Window window = None;
    std::vector<Window> topLevels;
};

#else

class FakeDragSource::Client
{
public:
    unsigned long makeTopLevel() { return 0; }
    bool hasProperty (unsigned long, const char*) { return false; }
    Answers drag (unsigned long, const std::vector<std::string>&, bool) { return {}; }
};

#endif

FakeDragSource::FakeDragSource()
    : client (std::make_unique<Client>())
{
}

// Defined here because unique_ptr needs the complete Client to delete it, and the header only
// declares it.
FakeDragSource::~FakeDragSource() = default;

unsigned long FakeDragSource::makeTopLevel()
{
    return client->makeTopLevel();
}

FakeDragSource::Answers FakeDragSource::drag (unsigned long topLevel, const std::vector<std::string>& types, bool drop)
{
    return client->drag (topLevel, types, drop);
}

bool FakeDragSource::hasProperty (unsigned long window, const char* name)
{
    return client->hasProperty (window, name);
}
