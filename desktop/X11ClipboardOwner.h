#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Owns an X11 selection (the clipboard) with a text and hands it to any
    program that asks, however large: a text larger than one property
    piece goes in pieces (the INCR protocol), each piece put once the
    requestor deleted the one before. JUCE's own owner puts the whole text
    in one property, which fails beyond what the server takes in one
    request, so other programs get nothing.

    Offers TARGETS, TIMESTAMP, UTF8_STRING, TEXT, and STRING (Latin-1) when
    every character has a Latin-1 form. Several requestors are served at
    once; one that vanishes, or stops taking pieces for longer than the
    timeout, is dropped, and never holds up the others or the program.

    Uses a display connection, a hidden window and a thread of its own, so
    the message thread is never involved, and this program's own paste
    (X11SelectionReader) reads it as it reads any other owner. It serves
    until another owner takes the selection or this object is destroyed.

    Any thread may call its functions. Does nothing useful elsewhere than
    on X11 (take() fails). */
class X11ClipboardOwner
{
public:
    struct Options
    {
        juce::String selection { "CLIPBOARD" };
        /** An X display name; empty for $DISPLAY. */
        juce::String displayName;
        /** Texts above this many bytes go in pieces of this size (it is
            lowered to what the server takes in one request). */
        size_t pieceBytes = (size_t) 256 << 10;
        /** The longest wait for a requestor to take a piece. */
        int requestorTimeoutMs = 5000;
    };

    X11ClipboardOwner();
    explicit X11ClipboardOwner (Options options);
    ~X11ClipboardOwner();

    /** Becomes the selection's owner with this text (replacing a text this
        owner held). False when there is no display or the server did not
        give the selection. Waits for the serving thread to claim it. */
    bool take (const juce::String& text);

    /** True from a successful take() until another owner took the
        selection. */
    bool isOwning() const noexcept;

    /** The owning window's id (0 without a display). */
    unsigned long getWindow() const noexcept;

    /** Requestors dropped because they stalled or vanished, so far. */
    int getAbandonedTransfers() const noexcept;

private:
    class Server;
    std::unique_ptr<Server> server;

    JUCE_DECLARE_NON_COPYABLE (X11ClipboardOwner)
};
