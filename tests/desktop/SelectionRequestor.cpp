/*
 * Asks for an X selection over a connection of its own and reports the type of the answer. A
 * request names a property on a hidden window, waits up to three seconds for the owner's notice,
 * then reads that property without deleting it. Both public functions build one short-lived
 * requestor, whose destruction takes the window away, even in the middle of a transfer.
 */
#include "SelectionRequestor.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace
{
/** A connection and a hidden window, with the answer to one request. */
class Requestor
{
public:
    Requestor()
    {
        // Null means the display named by DISPLAY. If none opens, ask() gives None and nameOf() an
        // empty string, so callers see the same result as for a refusal.
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput (display, window, PropertyChangeMask);
        property = XInternAtom (display, "SONDREL_TEST_REQUEST", False);
    }

    ~Requestor()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    /** The type of the answer's property (None if refused or no answer). */
    Atom ask (const juce::String& selection, const juce::String& target)
    {
        if (display == nullptr)
            return None;

        XConvertSelection (display, XInternAtom (display, selection.toRawUTF8(), False), XInternAtom (display, target.toRawUTF8(), False), property, window, CurrentTime);
        // Xlib buffers requests; this sends the conversion before the wait begins.
        XFlush (display);

        const auto deadline = juce::Time::getMillisecondCounter() + 3000;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            XEvent event;
            if (XCheckTypedWindowEvent (display, window, SelectionNotify, &event))
            {
                if (event.xselection.property == None)
                    return None;

                Atom type = None;
                int format = 0;
                unsigned long count = 0, remaining = 0;
                unsigned char* data = nullptr;
                // The False keeps the property in place. An INCR owner waits for its deletion
                // before sending the first piece, so the transfer stops at the announcement.
                XGetWindowProperty (display, window, property, 0, 1L << 16, False, AnyPropertyType, &type, &format, &count, &remaining, &data);
                // Xlib hands 32-bit items over as an array of long, even where long has 64 bits,
                // hence the cast.
                if (format == 32)
                    for (unsigned long i = 0; i < count; ++i)
                        atoms.add (reinterpret_cast<const long*> (data)[i]);
                if (data != nullptr)
                    XFree (data);
                return type;
            }

            // Wakes at once when the server sends something, and after 20 ms at the latest to look
            // at the deadline again.
            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&connection, 1, 20);
        }
        return None;
    }

    juce::String nameOf (Atom atom)
    {
        // None is no valid atom, and asking the server for its name would raise an X error.
        if (atom == None)
            return {};
        auto* name = XGetAtomName (display, atom);
        const juce::String result (name);
        XFree (name);
        return result;
    }

    Display* display = nullptr;
    Window window = None;
    Atom property = None;
    juce::Array<long> atoms;
};
} // namespace

juce::StringArray SelectionRequestor::targetsOf (const juce::String& selection)
{
    Requestor requestor;
    juce::StringArray names;
    // A refusal gives None, which is not XA_ATOM, so the list stays empty.
    if (requestor.ask (selection, "TARGETS") == XA_ATOM)
        for (const auto atom : requestor.atoms)
            names.add (requestor.nameOf ((Atom) atom));
    return names;
}

juce::String SelectionRequestor::requestAndAbandon (const juce::String& selection, const juce::String& target, int holdMs)
{
    Requestor requestor;
    const auto type = requestor.nameOf (requestor.ask (selection, target));
    // The window still exists during this sleep and goes when the function returns; 0 drops it
    // without a wait.
    juce::Thread::sleep (holdMs);
    return type;
}

#endif
