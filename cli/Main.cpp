#include "ConsoleOptions.h"
#include "ConsoleRun.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define sondrel_isatty _isatty
#else
#include <unistd.h>
#define sondrel_isatty ::isatty
#endif

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv, argv + argc);
    const ParameterList parameters;
    ConsoleOptions options;
    const auto parsed = ConsoleOptions::parse (arguments, parameters, options);

    if (! parsed.run)
    {
        std::fputs (parsed.message.c_str(), parsed.exitStatus == 0 ? stdout : stderr);
        return parsed.exitStatus;
    }

    return ConsoleRun::run (options, 0, stdout, stderr, sondrel_isatty (2) != 0);
}
