#pragma once

#include <string>
#include <vector>

/** The program's arguments as UTF-8, its name first. On Windows they are
    taken from the wide command line: `argv` there is in the ANSI code page,
    where a name outside it (Chinese on a Western system, and the reverse)
    has already become question marks.

    Call from main(). */
struct CommandLineArguments
{
    static std::vector<std::string> get (int argc, char** argv);
};
