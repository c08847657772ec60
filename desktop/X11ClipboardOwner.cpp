/*
 * Claims an X11 selection for a text and answers other programs' requests for it from one serving
 * thread. take() only leaves the text under a mutex, wakes the thread through a pipe and waits for
 * the outcome; the thread then claims the selection and records the result. Requests come in as X
 * events and are answered at once if the text fits one piece, otherwise through a Transfer that
 * moves on each time the requestor deletes the property. Once the thread runs, the display
 * connection, the current content and the transfers are its alone until the destructor has joined
 * it. Elsewhere than on X11, stubs report failure.
 */
#include "X11ClipboardOwner.h"

#if JUCE_LINUX || JUCE_BSD
#include "X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** The text in the forms it is handed out in. */
struct Content
{
    // Walks the characters once to build the Latin-1 form and gives it up at the first one above
    // U+00FF. "é" (U+00E9) is two bytes in utf8 and the single byte E9 in latin1, while "€"
    // (U+20AC) clears latin1 and leaves only UTF-8 on offer.
    explicit Content (const juce::String& text)
        : utf8 (text.toStdString())
    {
        // A character takes at least as many bytes in UTF-8 as in Latin-1, so this is enough room
        // for the whole loop.
        latin1.reserve (utf8.size());
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c > 0xff)
            {
                hasLatin1 = false;
                latin1.clear();
                break;
            }
            latin1 += (char) (unsigned char) c;
        }
    }

    std::string utf8, latin1;
    // Stays true for an empty text, so an empty latin1 does not by itself mean there is no Latin-1
    // form.
    bool hasLatin1 = true;
};

} // namespace

//==============================================================================
class X11ClipboardOwner::Server
{
public:
    // A null display afterwards marks a server that could not start: take() then fails and the
    // destructor has nothing to undo. The thread is started last, so it finds the members set up
    // here complete.
    explicit Server (Options o)
        : options (std::move (o))
    {
        display = XOpenDisplay (options.displayName.isEmpty() ? nullptr : options.displayName.toRawUTF8());
        if (display == nullptr)
            return;

        // The thread sleeps in poll() on the X connection and on this pipe; a byte written here
        // ends that sleep.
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

        // Never mapped: it only owns the selection.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
        // Needed by getServerTime(), which waits for the PropertyNotify of a change on this
        // window.
        XSelectInput (display, window, PropertyChangeMask);

        selection = XInternAtom (display, options.selection.toRawUTF8(), False);
        targets = XInternAtom (display, "TARGETS", False);
        timestamp = XInternAtom (display, "TIMESTAMP", False);
        utf8String = XInternAtom (display, "UTF8_STRING", False);
        text = XInternAtom (display, "TEXT", False);
        incr = XInternAtom (display, "INCR", False);
        clock = XInternAtom (display, "SONDREL_CLIPBOARD_TIME", False);

        // A piece must fit in one request, with room for the request's own fields.
        const auto maxRequestBytes = (size_t) (XExtendedMaxRequestSize (display) > 0 ? XExtendedMaxRequestSize (display) : XMaxRequestSize (display)) * 4;
        // Request sizes are counted in units of four bytes. With a server limit of 65535 units,
        // 262140 bytes, the upper bound is 261116, so the default of 262144 is lowered to that; an
        // option below 1024 is raised to 1024.
        pieceBytes = juce::jlimit<size_t> (1024, juce::jmax<size_t> (1024, maxRequestBytes - 1024), options.pieceBytes);
        XSync (display, False);
        // Written before the thread starts and not changed later, so getWindow() may read it from
        // any thread.
        windowId = window;

        thread = std::thread ([this]
                              { serve(); });
    }

    ~Server()
    {
        if (display == nullptr)
            return;

        // The flag goes up before the wake-up byte, so that the thread sees it when the byte ends
        // its sleep. The display is touched here only after the join, when nobody else uses it.
        stopRequested = true;
        wake();
        thread.join();

        // Destroying the window gives up the selection.
        XDestroyWindow (display, window);
        XSync (display, False);
        X11ErrorTrap::unwatch (display);
        XCloseDisplay (display);
        ::close (wakeReadEnd);
        ::close (wakeWriteEnd);
    }

    // Each call draws a ticket and waits until takesDone reaches it. If tickets 4 and 5 are drawn
    // before the thread looks, it claims once with the text of 5 and sets takesDone to 5, which
    // releases both callers with the same result.
    bool take (const juce::String& newText)
    {
        if (display == nullptr)
            return false;

        // Converted before the mutex is taken, so a large text does not hold up the serving
        // thread.
        auto newContent = std::make_shared<const Content> (newText);
        std::unique_lock<std::mutex> lock (mutex);
        pendingContent = std::move (newContent);
        const auto ticket = ++takesAsked;
        wake();

        // After five seconds the caller gets false, but the text stays pending and the thread may
        // still claim it later.
        if (! takeDone.wait_for (lock, std::chrono::seconds (5), [this, ticket]
                                 { return takesDone >= ticket; }))
            return false;

        return lastTakeSucceeded;
    }

    // Set by the serving thread and read by any other, hence atomic.
    std::atomic<bool> owning { false };
    std::atomic<int> abandoned { 0 };
    unsigned long windowId = 0;

private:
    // One text on its way in pieces, identified by requestor and property together. answerWith()
    // drops an older transfer with the same pair before adding one, so a pair occurs at most once.
    struct Transfer
    {
        Window requestor;
        Atom property, type;
        // Shares the text, so that a later take() or the loss of the selection does not free it
        // under a running transfer.
        std::shared_ptr<const Content> content;
        // Points at utf8 or latin1 inside content and is valid only as long as content is held.
        const std::string* bytes;
        size_t sent;
        juce::uint32 lastActivityMs;
    };

    void wake()
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (wakeWriteEnd, &byte, 1);
    }

    // The pipe is emptied before the work is looked at. A byte written after that stays in the
    // pipe and makes poll() return at once, so a take() arriving in mid-round is not slept over.
    void serve()
    {
        while (! stopRequested)
        {
            char drain[64];
            while (::read (wakeReadEnd, drain, sizeof (drain)) > 0)
            {
            }

            handleEvents();
            claimIfAsked();
            dropStalledTransfers();

            pollfd fds[] = { { ConnectionNumber (display), POLLIN, 0 }, { wakeReadEnd, POLLIN, 0 } };
            // Events may already sit in Xlib's own queue, where poll() on the socket cannot see
            // them, so XPending is asked first. With transfers open the sleep is at most 50 ms,
            // which lets dropStalledTransfers() run in time.
            if (XPending (display) == 0)
                ::poll (fds, 2, transfers.empty() ? 1000 : 50);
        }
    }

    void handleEvents()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            switch (event.type)
            {
                case SelectionRequest:
                    answer (event.xselectionrequest);
                    break;

                case SelectionClear:
                    // A clear from before our latest claim is stale.
                    if (event.xselectionclear.selection == selection && XGetSelectionOwner (display, selection) != window)
                    {
                        owning = false;
                        // Later requests are refused from here on; running transfers hold their
                        // own share of the text.
                        content.reset();
                    }
                    break;

                case PropertyNotify:
                    // Deleting the property is how a requestor asks for more. The events arrive
                    // because answerWith() selected them on the requestor's window.
                    if (event.xproperty.state == PropertyDelete && event.xproperty.window != window)
                        sendNextPiece (event.xproperty.window, event.xproperty.atom);
                    break;

                case DestroyNotify:
                    dropTransfersTo (event.xdestroywindow.window);
                    break;

                default:
                    break;
            }
        }
    }

    // Takes the text and the newest ticket under one lock, so the ticket reported as done covers
    // this text and any it replaced. The lock is let go during the exchange with the server, so
    // that take() can leave another text meanwhile.
    void claimIfAsked()
    {
        std::shared_ptr<const Content> newContent;
        juce::uint64 ticket;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (pendingContent == nullptr)
                return;
            newContent = std::move (pendingContent);
            pendingContent.reset();
            ticket = takesAsked;
        }

        const auto time = getServerTime();
        XSetSelectionOwner (display, selection, window, time);
        // XSetSelectionOwner reports no refusal, for instance of a time older than the last change
        // of owner, so the server is asked who owns the selection now.
        const auto succeeded = XGetSelectionOwner (display, selection) == window;

        if (succeeded)
        {
            // Transfers under way keep the text they began with.
            content = std::move (newContent);
            ownedSince = time;
        }
        // Set before the waiting callers are released, so that isOwning() already agrees when
        // take() returns.
        owning = succeeded;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            takesDone = ticket;
            lastTakeSucceeded = succeeded;
        }
        takeDone.notify_all();
    }

    /** The server's time now, from a property change of our own: ICCCM
        wants a real time for the claim, and it is the time TIMESTAMP says. */
    Time getServerTime()
    {
        // Appending zero bytes leaves the property's value as it is but still makes the server
        // send a PropertyNotify with its time.
        XChangeProperty (display, window, clock, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        XFlush (display);

        const auto deadline = juce::Time::getMillisecondCounter() + 1000;
        XEvent event;

        struct Match
        {
            Window window;
            Atom atom;
        } match { window, clock };

        // Captures nothing, as Xlib takes a plain function pointer; the window and atom to match
        // come in through arg.
        const auto isOurChange = [] (Display*, XEvent* e, XPointer arg) -> Bool
        {
            const auto* m = reinterpret_cast<const Match*> (arg);
            return e->type == PropertyNotify && e->xproperty.window == m->window && e->xproperty.atom == m->atom;
        };

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            // Takes only the matching event out of the queue. Requests and clears that arrive
            // meanwhile stay there for handleEvents().
            if (XCheckIfEvent (display, &event, isOurChange, reinterpret_cast<XPointer> (&match)))
                return event.xproperty.time;

            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&connection, 1, 10);
        }

        // No answer within a second. The claim then goes out without a real time, and answer()
        // skips its check for requests that are too early.
        return CurrentTime;
    }

    void notify (const XSelectionRequestEvent& request, Atom property)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        // With an empty event mask the server delivers to the client that created the requestor's
        // window.
        XSendEvent (display, request.requestor, False, NoEventMask, &reply);
    }

    void answer (const XSelectionRequestEvent& request)
    {
        // An old client names no property: the target is the property then.
        const auto property = request.property != None ? request.property : request.target;
        // Refuses a request dated before our ownership: owned since 5000, one of 4200 is refused
        // and one of 5000 is answered. CurrentTime on either side is no date, so nothing is
        // compared.
        const auto tooEarly = request.time != CurrentTime && ownedSince != CurrentTime && request.time < ownedSince;

        if (request.selection != selection || content == nullptr || tooEarly || ! answerWith (request, property))
            notify (request, None);

        // A requestor gone meanwhile is no concern of ours.
        if (X11ErrorTrap::failedSinceLastCheck (display))
            dropTransfersTo (request.requestor);
    }

    /** Puts the answer into the requestor's property and notifies it; false
        for a target we do not have. */
    bool answerWith (const XSelectionRequestEvent& request, Atom property)
    {
        const auto target = request.target;

        if (target == targets)
        {
            // Xlib takes format 32 data as an array of long, even where a long has 64 bits.
            std::vector<long> list { (long) targets, (long) timestamp, (long) utf8String, (long) text };
            if (content->hasLatin1)
                list.push_back ((long) XA_STRING);
            XChangeProperty (display, request.requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (list.data()), (int) list.size());
            notify (request, property);
            return true;
        }

        if (target == timestamp)
        {
            const long time = (long) ownedSince;
            XChangeProperty (display, request.requestor, property, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&time), 1);
            notify (request, property);
            return true;
        }

        const std::string* bytes = nullptr;
        Atom type = None;

        // TEXT leaves the encoding to us: Latin-1 where it can be, which
        // every reader of TEXT knows.
        if (target == utf8String || (target == text && ! content->hasLatin1))
        {
            bytes = &content->utf8;
            type = utf8String;
        }
        else if ((target == XA_STRING || target == text) && content->hasLatin1)
        {
            bytes = &content->latin1;
            type = XA_STRING;
        }
        else
        {
            return false;
        }

        // A text of exactly pieceBytes still goes whole; one byte more starts a transfer.
        if (bytes->size() <= pieceBytes)
        {
            XChangeProperty (display, request.requestor, property, type, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (bytes->data()), (int) bytes->size());
            notify (request, property);
            return true;
        }

        // In pieces: listen to the requestor's window before it can delete
        // the announcement, which asks for the first piece.
        dropTransfer (request.requestor, property);
        // Must follow dropTransfer(), which may just have cleared our event mask on this window.
        XSelectInput (display, request.requestor, PropertyChangeMask | StructureNotifyMask);
        const long size = (long) bytes->size();
        XChangeProperty (display, request.requestor, property, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&size), 1);
        // Nothing has been sent yet; the first piece goes out when the requestor deletes the
        // announcement.
        transfers.push_back ({ request.requestor, property, type, content, bytes, 0, juce::Time::getMillisecondCounter() });
        notify (request, property);
        return true;
    }

    // Sends what is left, up to pieceBytes. For 600000 bytes in pieces of 262144, the calls send
    // 262144, 262144, 75712 and then 0 bytes, the last being the end mark.
    void sendNextPiece (Window requestor, Atom property)
    {
        const auto found = std::find_if (transfers.begin(), transfers.end(), [&] (const Transfer& t)
                                         { return t.requestor == requestor && t.property == property; });
        if (found == transfers.end())
            return;

        auto& transfer = *found;
        const auto length = std::min (pieceBytes, transfer.bytes->size() - transfer.sent);
        XChangeProperty (display, requestor, property, transfer.type, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (transfer.bytes->data() + transfer.sent), (int) length);
        transfer.sent += length;
        transfer.lastActivityMs = juce::Time::getMillisecondCounter();

        const auto failed = X11ErrorTrap::failedSinceLastCheck (display);

        // The empty piece ends the transfer.
        if (failed || length == 0)
        {
            if (failed)
                ++abandoned;
            // This erases the element that found and transfer refer to, so neither may be used
            // afterwards.
            dropTransfer (requestor, property);
        }
    }

    void dropStalledTransfers()
    {
        const auto now = juce::Time::getMillisecondCounter();

        for (size_t i = transfers.size(); i-- > 0;)
        {
            // Unsigned subtraction holds when the millisecond counter wraps: from 0xFFFFFF00 to
            // 0x00000100 gives 512.
            if (now - transfers[i].lastActivityMs > (juce::uint32) options.requestorTimeoutMs)
            {
                ++abandoned;
                dropTransfer (transfers[i].requestor, transfers[i].property);
            }
        }
    }

    void dropTransfersTo (Window requestor)
    {
        // Going backwards, an erased entry only shifts those already visited.
        for (size_t i = transfers.size(); i-- > 0;)
        {
            if (transfers[i].requestor == requestor)
            {
                ++abandoned;
                dropTransfer (requestor, transfers[i].property);
            }
        }
    }

    void dropTransfer (Window requestor, Atom property)
    {
        const auto before = transfers.size();
        transfers.erase (std::remove_if (transfers.begin(), transfers.end(), [&] (const Transfer& t)
                                         { return t.requestor == requestor && t.property == property; }),
                         transfers.end());

        // Without a removed transfer the event mask is left alone.
        if (transfers.size() == before)
            return;

        // Stop listening once nothing more goes to that window.
        const auto stillUsed = std::any_of (transfers.begin(), transfers.end(), [&] (const Transfer& t)
                                            { return t.requestor == requestor; });
        if (! stillUsed)
        {
            XSelectInput (display, requestor, NoEventMask);
            // The window may be gone already; the result is discarded so that this failure is not
            // counted against the next transfer.
            X11ErrorTrap::failedSinceLastCheck (display);
        }
    }

    const Options options;
    Display* display = nullptr;
    Window window = None;
    Atom selection = None, targets = None, timestamp = None, utf8String = None, text = None, incr = None, clock = None;
    size_t pieceBytes = 0;
    int wakeReadEnd = -1, wakeWriteEnd = -1;
    std::thread thread;
    std::atomic<bool> stopRequested { false };

    // Between take() and the serving thread.
    std::mutex mutex;
    std::condition_variable takeDone;
    std::shared_ptr<const Content> pendingContent;
    // Both only grow, and takesDone never passes takesAsked; a difference means a claim is still
    // due.
    juce::uint64 takesAsked = 0, takesDone = 0;
    bool lastTakeSucceeded = false;

    // The serving thread only.
    std::shared_ptr<const Content> content;
    // CurrentTime until the first claim that had a server time.
    Time ownedSince = CurrentTime;
    std::vector<Transfer> transfers;
};

X11ClipboardOwner::X11ClipboardOwner()
    : X11ClipboardOwner (Options())
{
}

X11ClipboardOwner::X11ClipboardOwner (Options options)
    : server (std::make_unique<Server> (std::move (options)))
{
}

X11ClipboardOwner::~X11ClipboardOwner() = default;

bool X11ClipboardOwner::take (const juce::String& newText)
{
    return server->take (newText);
}

bool X11ClipboardOwner::isOwning() const noexcept
{
    return server->owning;
}

unsigned long X11ClipboardOwner::getWindow() const noexcept
{
    return server->windowId;
}

int X11ClipboardOwner::getAbandonedTransfers() const noexcept
{
    return server->abandoned;
}

#else

// Empty, but complete, as the unique_ptr needs to create and destroy it.
class X11ClipboardOwner::Server
{
};

X11ClipboardOwner::X11ClipboardOwner()
    : X11ClipboardOwner (Options())
{
}

X11ClipboardOwner::X11ClipboardOwner (Options)
    : server (std::make_unique<Server>())
{
}

X11ClipboardOwner::~X11ClipboardOwner() = default;

bool X11ClipboardOwner::take (const juce::String&)
{
    return false;
}

bool X11ClipboardOwner::isOwning() const noexcept
{
    return false;
}

unsigned long X11ClipboardOwner::getWindow() const noexcept
{
    return 0;
}

int X11ClipboardOwner::getAbandonedTransfers() const noexcept
{
    return 0;
}

#endif
