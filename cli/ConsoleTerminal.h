#pragma once

#include <cstdio>
#include <string>

/** What the console the program writes to can do. On Windows its output
    code page is set to UTF-8 (names print as themselves, not as the ANSI
    code page's reading of their bytes) for as long as an instance lives,
    and control codes are only sent to a console that takes them
    (virtual-terminal processing).

    Main thread only. */
class ConsoleTerminal
{
public:
    ConsoleTerminal();
    ~ConsoleTerminal();

    ConsoleTerminal (const ConsoleTerminal&) = delete;
    ConsoleTerminal& operator= (const ConsoleTerminal&) = delete;

    /** True if `descriptor` (1 or 2) is a terminal that takes a carriage
        return and "erase to the end of the line" to redraw a line in place;
        never a pipe or a file. */
    static bool takesControlCodes (int descriptor);

    /** Writes UTF-8 text to `stream`. On Windows, to a console as UTF-16
        (WriteConsoleW), whatever the code pages and the C runtime's idea
        of them (which may take the bytes for the ANSI code page's). */
    static void write (std::FILE* stream, const std::string& text);

    /** The terminal's width in columns; where the terminal cannot tell,
        COLUMNS, else `fallback`. */
    static int columnsOf (int descriptor, int fallback = 80);

private:
    unsigned int previousCodePage = 0;
};
