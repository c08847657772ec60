#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

/** Takes the files dropped onto a top-level X11 window (the XDND protocol,
    version 5) on a display connection and thread of its own, and hands
    them on as `file:` URIs whose every byte outside printable ASCII is
    percent-encoded: a dropped name is bytes, and never becomes text
    unchecked on the way (JUCE's own drop makes a String of the list's
    bytes as if they were UTF-8).

    attach() sets XdndProxy on the window, so that a drag's source sends
    its messages to our hidden window instead, and takes XdndAware off it,
    so that no source talks to JUCE's drop code. The whole window accepts
    a drag that offers text/uri-list. Does nothing elsewhere than on X11. */
class X11DropTarget
{
public:
    struct Options
    {
        /** An X display name; empty for $DISPLAY. */
        juce::String displayName;
        /** The longest wait for the source's answer, and for each piece. */
        int replyTimeoutMs = 3000;
        /** The longest one drop's list may take to arrive. */
        int overallTimeoutMs = 60000;
        /** A longer list is refused: a hundred thousand long paths fit. */
        size_t maxBytes = (size_t) 64 << 20;
    };

    /** Called on the target's own thread. */
    struct Callbacks
    {
        /** A drag of files came over the window. */
        std::function<void()> dragEntered;
        /** It left, or ended, without a drop of anything. */
        std::function<void()> dragEnded;
        /** The files dropped (after dragEntered; no dragEnded follows). */
        std::function<void (const juce::StringArray& uris)> dropped;
    };

    X11DropTarget (Options options, Callbacks callbacks);
    ~X11DropTarget();

    /** Sends the drops onto `topLevelWindow` here; false without a display. */
    bool attach (unsigned long topLevelWindow);

    /** Our hidden window, which the sources talk to (0: none). */
    unsigned long getWindow() const noexcept;

    /** The `file:` URIs of a text/uri-list: its lines without comments and
        blank lines, each byte outside printable ASCII as %XX, so that the
        text holds the bytes whatever their encoding. */
    static juce::StringArray urisOf (const std::string& uriList);

private:
    class Server;
    std::unique_ptr<Server> server;

    JUCE_DECLARE_NON_COPYABLE (X11DropTarget)
};
