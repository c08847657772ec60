#include "X11SelectionReader.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <poll.h>
#include <string>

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
                std::string bytes;
                Atom type = None;
                const auto answer = convert (selection, target, bytes, type);

                if (answer == Answer::failed)
                    return { Outcome::incomplete, {} };

                if (answer == Answer::refused)
                    continue;

                if (bytes.empty())
                    break;

                // Latin-1 only when it says so; anything else we asked for
                // as UTF-8 must be valid UTF-8, or it is not taken at all.
                if (type == XA_STRING)
                    return { Outcome::text, fromLatin1 (bytes) };

                if (! juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
                    return { Outcome::incomplete, {} };

                return { Outcome::text, juce::String::fromUTF8 (bytes.data(), (int) bytes.size()) };
            }
        }

        return { Outcome::nothing, {} };
    }

private:
    static juce::String fromLatin1 (const std::string& bytes)
    {
        std::string utf8;
        utf8.reserve (bytes.size() * 2);
        for (const auto c : bytes)
        {
            const auto byte = (unsigned char) c;
            if (byte < 0x80)
            {
                utf8 += (char) byte;
            }
            else
            {
                utf8 += (char) (0xc0 | (byte >> 6));
                utf8 += (char) (0x80 | (byte & 0x3f));
            }
        }
        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    }

    bool isCancelled() const { return cancelled != nullptr && cancelled->load(); }

    /** Waits for an event of our window that `matches` accepts, until the
        reply timeout; false on a timeout, a cancel or a lost connection. */
    template <typename Predicate>
    bool waitFor (XEvent& event, Predicate matches)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) options.replyTimeoutMs;

        for (;;)
        {
            while (XPending (display) > 0)
            {
                XNextEvent (display, &event);
                if (event.xany.window == window && matches (event))
                    return true;
            }

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline || isCancelled())
                return false;

            // Short slices, so that a cancel is seen soon.
            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            if (::poll (&connection, 1, (int) juce::jmin<juce::uint32> (deadline - now, 50)) < 0 && errno != EINTR)
                return false;
        }
    }

    /** Reads our property to its end and deletes it; false if it is not
        there or not 8-bit data (except an INCR announcement). */
    bool takeProperty (std::string& bytes, Atom& type)
    {
        bytes.clear();
        type = None;
        long offset = 0;

        for (;;)
        {
            // Large slices, counted in 32-bit units as the protocol wants.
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

            if (format != 8)
            {
                release();
                XDeleteProperty (display, window, property);
                return false;
            }

            bytes.append (reinterpret_cast<const char*> (data), count);
            release();

            if (bytes.size() > options.maxBytes)
                return false;

            if (remaining == 0)
                break;

            offset += sliceUnits;
        }

        XDeleteProperty (display, window, property);
        XFlush (display);
        return true;
    }

    Answer convert (Atom selection, Atom target, std::string& bytes, Atom& type)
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
        if (! takeProperty (bytes, type))
            return Answer::failed;

        if (type != incr)
            return Answer::data;

        bytes.clear();
        type = None;

        for (;;)
        {
            const auto newPiece = waitFor (event, [this] (const XEvent& e)
                                           { return e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue; });
            if (! newPiece)
                return Answer::failed;

            std::string piece;
            Atom pieceType = None;
            if (! takeProperty (piece, pieceType))
                return Answer::failed;

            // The empty piece ends the transfer.
            if (piece.empty())
                return Answer::data;

            type = pieceType;
            bytes += piece;

            if (bytes.size() > options.maxBytes)
                return Answer::failed;
        }
    }

    const X11SelectionReader::Options& options;
    const std::atomic<bool>* cancelled;
    Display* display = nullptr;
    Window window = None;
    Atom utf8String = None, incr = None, property = None;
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
