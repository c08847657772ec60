#include "X11SelectionReader.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>

namespace
{
using Outcome = X11SelectionReader::Outcome;

/** One conversion of a selection to one target. */
enum class Answer
{
    data,
    refused,
    failed
};

class SelectionSession
{
public:
    SelectionSession (const X11SelectionReader::Options& o, const std::atomic<bool>* c)
        : options (o), cancelled (c)
    {
        display = XOpenDisplay (options.displayName.isEmpty() ? nullptr : options.displayName.toRawUTF8());
        if (display == nullptr)
            return;

        // Never mapped: it only receives the owner's properties.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput (display, window, PropertyChangeMask);

        utf8String = XInternAtom (display, "UTF8_STRING", False);
        incr = XInternAtom (display, "INCR", False);
        property = XInternAtom (display, "SONDREL_PASTE", False);
    }

    ~SelectionSession()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    X11SelectionReader::Result read()
    {
        // One limit for the whole read, however the owner paces its pieces.
        overallDeadline = Clock::now() + std::chrono::milliseconds (options.overallTimeoutMs);

        for (const auto& name : options.selections)
        {
            const auto selection = XInternAtom (display, name.toRawUTF8(), False);

            const auto owner = XGetSelectionOwner (display, selection);
            if (owner == None)
                continue;

            if (X11SelectionReader::isSameClient (owner, options.windowOfThisProgram))
                return { Outcome::ownedHere, {} };

            for (const auto target : { utf8String, (Atom) XA_STRING })
            {
                TextLines text (options.maxLineBytes);
                const auto answer = convert (selection, target, text);

                if (answer == Answer::failed)
                    return { Outcome::incomplete, {} };

                if (answer == Answer::refused)
                    continue;

                if (text.isEmpty())
                    break;

                // Anything we asked for as UTF-8 must be valid UTF-8 (it is
                // checked as it comes), or it is not taken at all.
                if (! text.finish())
                    return { Outcome::incomplete, {} };

                return { Outcome::text, std::move (text) };
            }
        }

        return { Outcome::nothing, {} };
    }

private:
    using Clock = std::chrono::steady_clock;

    bool isCancelled() const { return cancelled != nullptr && cancelled->load(); }

    /** Waits for an event of our window that `matches` accepts, until the
        reply timeout or the overall limit; false on either, a cancel or a
        lost connection. */
    template <typename Predicate>
    bool waitFor (XEvent& event, Predicate matches)
    {
        const auto deadline = std::min (overallDeadline, Clock::now() + std::chrono::milliseconds (options.replyTimeoutMs));

        for (;;)
        {
            while (XPending (display) > 0)
            {
                XNextEvent (display, &event);
                if (event.xany.window == window && matches (event))
                    return true;
            }

            const auto now = Clock::now();
            if (now >= deadline || isCancelled())
                return false;

            // Short slices, so that a cancel is seen soon.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - now).count();
            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            if (::poll (&connection, 1, (int) std::clamp<long long> (left, 1, 50)) < 0 && errno != EINTR)
                return false;
        }
    }

    /** Reads our property to its end into `text` (Latin-1 if its type says
        so, else UTF-8) and deletes it. `type` is the property's type, and
        `size` its length; an INCR announcement is not read. False if the
        property is not there, is not 8-bit data, is not UTF-8 where it
        should be, or takes the text beyond maxBytes. */
    bool takeProperty (TextLines& text, Atom& type, size_t& size)
    {
        type = None;
        size = 0;
        long offset = 0;

        for (;;)
        {
            // Large slices, counted in 32-bit units as the protocol wants;
            // each goes into the lines and is let go at once.
            constexpr long sliceUnits = 1L << 20;
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;

            if (XGetWindowProperty (display, window, property, offset, sliceUnits, False, AnyPropertyType, &actualType, &format, &count, &remaining, &data) != Success)
                return false;

            const auto release = [&data]
            {
                if (data != nullptr)
                    XFree (data);
                data = nullptr;
            };

            if (actualType == None)
            {
                release();
                return false;
            }

            type = actualType;

            if (actualType == incr)
            {
                release();
                break;
            }

            if (format != 8 || text.getNumBytes() + count > options.maxBytes)
            {
                release();
                XDeleteProperty (display, window, property);
                return false;
            }

            const auto* bytes = reinterpret_cast<const char*> (data);
            auto taken = true;
            if (actualType == XA_STRING)
                text.appendLatin1 (bytes, count);
            else
                taken = text.appendUtf8 (bytes, count);

            release();
            size += count;

            if (! taken)
                return false;

            if (remaining == 0)
                break;

            offset += sliceUnits;
        }

        XDeleteProperty (display, window, property);
        XFlush (display);
        return true;
    }

    Answer convert (Atom selection, Atom target, TextLines& text)
    {
        XDeleteProperty (display, window, property);
        XConvertSelection (display, selection, target, property, window, CurrentTime);
        XFlush (display);

        XEvent event;
        const auto notified = waitFor (event, [selection] (const XEvent& e)
                                       { return e.type == SelectionNotify && e.xselection.selection == selection; });

        if (! notified)
            return Answer::failed;

        if (event.xselection.property == None)
            return Answer::refused;

        // Deleting an INCR announcement (done by takeProperty) asks the
        // owner for the first piece; our window was already listening.
        Atom type = None;
        size_t size = 0;
        if (! takeProperty (text, type, size))
            return Answer::failed;

        if (type != incr)
            return Answer::data;

        for (;;)
        {
            const auto newPiece = waitFor (event, [this] (const XEvent& e)
                                           { return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue; });
            if (! newPiece)
                return Answer::failed;

            // A piece is text, never another announcement.
            if (! takeProperty (text, type, size) || type == incr)
                return Answer::failed;

            // The empty piece ends the transfer.
            if (size == 0)
                return Answer::data;
        }
    }

    const X11SelectionReader::Options& options;
    const std::atomic<bool>* cancelled;
    Display* display = nullptr;
    Window window = None;
    Atom utf8String = None, incr = None, property = None;
    Clock::time_point overallDeadline;
};
} // namespace

X11SelectionReader::Result X11SelectionReader::read (const Options& options, const std::atomic<bool>* cancelled)
{
    SelectionSession session (options, cancelled);

    if (! session.isOpen())
        return { Outcome::noDisplay, {} };

    return session.read();
}

#else

X11SelectionReader::Result X11SelectionReader::read (const Options&, const std::atomic<bool>*)
{
    return { Outcome::noDisplay, {} };
}

#endif
