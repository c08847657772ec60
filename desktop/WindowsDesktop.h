#pragma once

/** What the main window asks of the Windows shell beyond what JUCE does.
    Windows only; runs on the message thread. */
struct WindowsDesktop
{
    /** Flashes the window's caption and task-bar button until the user
        brings it to the foreground; given the peer's native handle (the
        HWND). */
    static void flashUntilForeground (void* nativeHandle);
};
