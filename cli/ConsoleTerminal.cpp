/*
 * Readies the console for UTF-8 text, writes that text and tells what the terminal can do and how
 * wide it is. On Windows the constructor and destructor form a pair around the shared console's
 * output code page, while the other calls are static and look the handle up afresh. Elsewhere that
 * pair does nothing and text goes out as plain bytes.
 */
#include "ConsoleTerminal.h"

#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace
{
#if defined(_WIN32)
HANDLE handleOf (int descriptor)
{
    return GetStdHandle (descriptor == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode fails for a pipe or a file, so its success is the test; the mode itself is not
// used.
bool isConsole (HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode (handle, &mode) != 0;
}
#endif
} // namespace

ConsoleTerminal::ConsoleTerminal()
{
#if defined(_WIN32)
    // Our text is UTF-8; the console would read it in the ANSI code page.
    if (isConsole (handleOf (1)) || isConsole (handleOf (2)))
    {
        previousCodePage = GetConsoleOutputCP();

        // Zero means nothing to put back: the page was UTF-8 already, or the change failed.
        if (previousCodePage == CP_UTF8 || SetConsoleOutputCP (CP_UTF8) == 0)
            previousCodePage = 0;
    }
#endif
}

ConsoleTerminal::~ConsoleTerminal()
{
#if defined(_WIN32)
    // The console outlives us: the shell that started us gets its own back.
    if (previousCodePage != 0)
        SetConsoleOutputCP (previousCodePage);
#endif
}

// On Windows the question has an effect: a console without the mode gets it switched on here.
bool ConsoleTerminal::takesControlCodes (int descriptor)
{
#if defined(_WIN32)
    const auto handle = handleOf (descriptor);
    DWORD mode = 0;

    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode (handle, &mode) == 0)
        return false;

    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
        return true;

    // An older console shows the codes as text: then none are sent.
    return SetConsoleMode (handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return ::isatty (descriptor) != 0;
#endif
}

void ConsoleTerminal::write (std::FILE* stream, const std::string& text)
{
#if defined(_WIN32)
    const auto handle = (HANDLE) _get_osfhandle (_fileno (stream));

    if (isConsole (handle) && ! text.empty())
    {
        // The length is passed, so no terminating null is counted or written.
        const auto length = MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0);
        std::wstring wide ((size_t) length, L'\0');
        MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), wide.data(), length);

        // What the stream holds goes first, in its order.
        std::fflush (stream);
        DWORD written = 0;

        // One call may take only part of the text; stopping at zero written keeps this from
        // looping forever.
        for (size_t done = 0; done < wide.size(); done += written)
            if (WriteConsoleW (handle, wide.data() + done, (DWORD) (wide.size() - done), &written, nullptr) == 0 || written == 0)
                return;

        return;
    }
#endif

    std::fwrite (text.data(), 1, text.size(), stream);
}

int ConsoleTerminal::columnsOf (int descriptor, int fallback)
{
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info {};

    // Both edges are inclusive: Left 0 and Right 119 give 120 columns.
    if (GetConsoleScreenBufferInfo (handleOf (descriptor), &info) != 0 && info.srWindow.Right > info.srWindow.Left)
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size {};

    if (::ioctl (descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif

    // atoi gives 0 for text that is no number, which leads to the fallback.
    if (const auto* columns = std::getenv ("COLUMNS"); columns != nullptr)
        if (const auto value = std::atoi (columns); value > 0)
            return value;

    return fallback;
}
