#include "CommandLineArguments.h"
#include "ConsoleOptions.h"
#include "ConsoleRun.h"
#include "ConsoleTerminal.h"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main (int argc, char** argv)
{
#if defined(_WIN32)
    // A list is bytes: text mode would take a CR LF pair or a 0x1a inside a
    // UTF-16 character for a line break or the end of the input.
    _setmode (0, _O_BINARY);
#endif

    const ConsoleTerminal terminal;
    const auto arguments = CommandLineArguments::get (argc, argv);
    const ParameterList parameters;
    ConsoleOptions options;
    const auto parsed = ConsoleOptions::parse (arguments, parameters, options);

    if (! parsed.run)
    {
        std::fputs (parsed.message.c_str(), parsed.exitStatus == 0 ? stdout : stderr);
        return parsed.exitStatus;
    }

    return ConsoleRun::run (options, 0, stdout, stderr, ! options.quiet && ConsoleTerminal::takesControlCodes (2));
}
