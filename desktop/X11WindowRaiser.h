#pragma once

/** Brings another program's window to the front on X11: the file dialog we
    started, when Add is pressed again while it is open.

    Uses a display connection of its own. Elsewhere (or with no X display)
    it does nothing. Any thread. */
class X11WindowRaiser
{
public:
    /** Activates the top-level windows whose _NET_WM_PID is processId,
        through the window manager where there is one, else by raising them.
        False if no such window was found. */
    static bool bringForward (int processId);
};
