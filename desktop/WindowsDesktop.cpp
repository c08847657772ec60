#include "WindowsDesktop.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

void WindowsDesktop::flashUntilForeground (void* nativeHandle)
{
    if (nativeHandle == nullptr)
        return;

    FLASHWINFO info {};
    info.cbSize = sizeof (info);
    info.hwnd = static_cast<HWND> (nativeHandle);
    // The shell stops the flashing itself once the window comes forward.
    info.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx (&info);
}

#endif
