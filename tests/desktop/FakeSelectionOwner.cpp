/*
 * Owns an X selection and answers requests for it from a thread with its own connection, in the
 * way Setup asks. Text goes out whole in one property, or by the INCR protocol, where each
 * deletion of the property by the requestor calls for the next piece. A transfer can also stall,
 * or drip single bytes without end, and a request can be left unanswered. The constructor finishes
 * its X calls before the thread starts, and the destructor joins the thread before it touches the
 * display again, so the connection is used by one thread at a time.
 */
#include "FakeSelectionOwner.h"

#if JUCE_LINUX || JUCE_BSD
#include "X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeSelectionOwner::Server
{
public:
    Server (const juce::String& selectionName, Setup s)
        : setup (std::move (s))
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        X11ErrorTrap::watch (display);

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        selection = XInternAtom (display, selectionName.toRawUTF8(), False);
        utf8String = XInternAtom (display, "UTF8_STRING", False);
        incr = XInternAtom (display, "INCR", False);

        XSetSelectionOwner (display, selection, window, CurrentTime);
        // XSetSelectionOwner reports no failure itself, so ownership is read back from the server.
        owning = XGetSelectionOwner (display, selection) == window;
        XSync (display, False);

        // Started last: owning and window are not written after this, so other threads may read
        // them without a lock.
        thread = std::thread ([this]
                              { serve(); });
    }

    ~Server()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();

        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            // Errors from earlier requests arrive during this sync, while the display is still
            // being watched.
            XSync (display, False);
            X11ErrorTrap::unwatch (display);
            XCloseDisplay (display);
        }
    }

    bool owning = false;
    // Atomic because the serving thread counts while a test reads.
    std::atomic<int> requests { 0 };
    Window window = None;

private:
    // Handles the queued events, then a drip that is due, then sleeps in poll. The sleep is at
    // most 20 ms, so a stop request is noticed soon, and 2 ms while a drip is pending, so that the
    // byte goes out close to its time.
    void serve()
    {
        while (! stopRequested)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (event.type == SelectionRequest)
                    answer (event.xselectionrequest);
                else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
                    sendNextPiece (event.xproperty.window, event.xproperty.atom);
            }

            if (dripDue && juce::Time::getMillisecondCounter() >= dripAt)
                drip();

            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&connection, 1, dripDue ? 2 : 20);
        }
    }

    /** The next byte, round and round the text: never the empty piece. */
    void drip()
    {
        dripDue = false;
        // With the text "abc" the bytes go a, b, c, a and so on. The remainder needs a text that
        // is not empty.
        const auto byte = setup.bytes[sent++ % setup.bytes.size()];
        XChangeProperty (display, transferWindow, transferProperty, transferType, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (&byte), 1);
        XFlush (display);
    }

    // Property None tells the requestor that it was refused; otherwise it names where the data
    // lies, so the data must be written before this is called.
    void notify (const XSelectionRequestEvent& request, Atom property)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent (display, request.requestor, False, NoEventMask, &reply);
        XFlush (display);
    }

    void answer (const XSelectionRequestEvent& request)
    {
        // Counted first, so requests that are refused or left unanswered are included.
        ++requests;

        if (setup.behaviour == Behaviour::neverAnswers)
            return;

        // An explicit target in the setup wins over the behaviour. Requests for other targets are
        // refused, including TARGETS unless it is the one set.
        const auto wanted = ! setup.target.empty()                     ? XInternAtom (display, setup.target.c_str(), False)
                            : setup.behaviour == Behaviour::latin1Only ? (Atom) XA_STRING
                                                                       : utf8String;
        if (request.target != wanted)
        {
            notify (request, None);
            return;
        }

        if (setup.behaviour == Behaviour::whole || setup.behaviour == Behaviour::latin1Only)
        {
            XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (setup.bytes.data()), (int) setup.bytes.size());
            notify (request, request.property);
            return;
        }

        // Announce the size, then a piece each time the requestor deletes
        // the property, then an empty piece.
        transferWindow = request.requestor;
        transferProperty = request.property;
        transferType = request.target;
        // There is one set of transfer state, so a new request takes over from a transfer still
        // under way.
        sent = 0;
        piecesSent = 0;
        transferring = true;

        // Selected before the INCR property is written, or the requestor's first deletion could be
        // missed and the transfer would never start. The mask belongs to this connection and
        // leaves the requestor's own selection alone.
        XSelectInput (display, request.requestor, PropertyChangeMask);
        const long size = (long) setup.bytes.size();
        XChangeProperty (display, request.requestor, request.property, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&size), 1);
        notify (request, request.property);
    }

    void sendNextPiece (Window requestor, Atom property)
    {
        // The mask reports each property of the requestor's window, so deletions of other
        // properties, or after the end, must not send a piece.
        if (! transferring || requestor != transferWindow || property != transferProperty)
            return;

        // With a limit of 2, two pieces go out and the next deletion gets no answer.
        if (setup.behaviour == Behaviour::stallAfterPieces && piecesSent >= setup.piecesBeforeStall)
            return;

        if (setup.behaviour == Behaviour::drips)
        {
            // Only noted here and sent from the loop: sleeping would hold up other requests and
            // the stop.
            dripAt = juce::Time::getMillisecondCounter() + (juce::uint32) setup.dripIntervalMs;
            dripDue = true;
            return;
        }

        // Ten bytes in pieces of four go as 4, 4, 2 and then 0; the empty piece tells the
        // requestor that the text is complete.
        const auto length = std::min (setup.pieceSize, setup.bytes.size() - sent);

        // Before the last piece: once it arrives the requestor may destroy
        // its window, and selecting on it then would be a BadWindow error.
        if (length == 0)
            XSelectInput (display, requestor, NoEventMask);

        XChangeProperty (display, requestor, property, transferType, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (setup.bytes.data() + sent), (int) length);
        XFlush (display);

        sent += length;
        ++piecesSent;

        if (length == 0)
            transferring = false;
    }

    Setup setup;
    Display* display = nullptr;
    Atom selection = None, utf8String = None, incr = None;
    std::atomic<bool> stopRequested { false };
    std::thread thread;

    // The piece transfer under way (the serving thread only).
    Window transferWindow = None;
    Atom transferProperty = None, transferType = None;
    size_t sent = 0;
    int piecesSent = 0;
    bool transferring = false;
    bool dripDue = false;
    juce::uint32 dripAt = 0;
};

juce::String FakeSelectionOwner::uniqueSelectionName()
{
    static std::atomic<int> counter { 0 };
    // The process id keeps test programs running side by side apart, and the counter keeps names
    // within one process apart: process 4321 gets SONDREL_TEST_SELECTION_4321_1 first, then one
    // ending in _2.
    return "SONDREL_TEST_SELECTION_" + juce::String ((int) ::getpid()) + "_" + juce::String (++counter);
}

FakeSelectionOwner::FakeSelectionOwner (const juce::String& selectionName, Setup setup)
    : server (std::make_unique<Server> (selectionName, std::move (setup)))
{
}

// Destroys the Server, which waits for its thread to end, so no request is answered after this
// returns.
FakeSelectionOwner::~FakeSelectionOwner() = default;

bool FakeSelectionOwner::isOwning() const noexcept
{
    return server->owning;
}

int FakeSelectionOwner::getRequestCount() const noexcept
{
    return server->requests;
}

unsigned long FakeSelectionOwner::getWindow() const noexcept
{
    return server->window;
}

#endif
