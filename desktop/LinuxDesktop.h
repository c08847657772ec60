#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the main window tells an X11 desktop beyond what JUCE does: the
    title as _NET_WM_NAME (which desktops prefer to the older WM_NAME), the
    icon at several sizes as _NET_WM_ICON, and the urgency hint; and the
    resource database that holds Xft.dpi.

    A window is given as its peer's native handle, which is the ::Window on
    Linux. Everything goes through JUCE's own display connection, so it is
    ordered with what JUCE does to the same window, and runs on the message
    thread. Without an X display each call does nothing. Linux only. */
struct LinuxDesktop
{
    /** The root window's resource database, as it was when JUCE connected
        to the display; empty if there is none. */
    static juce::String readResources();

    /** Sets _NET_WM_NAME and _NET_WM_ICON_NAME (UTF-8) to the title. */
    static void setWindowName (void* nativeHandle, const juce::String& title);

    /** Sets _NET_WM_ICON to the embedded icon at the usual sizes. */
    static void setWindowIcons (void* nativeHandle);

    /** Sets or clears the urgency hint of the window's WM_HINTS, which
        desktops show by flashing or marking the window in the task bar. */
    static void setUrgent (void* nativeHandle, bool urgent);
};
