#pragma once

#include "ParameterList.h"

#include <string>
#include <vector>

/** What the command line asks for, parsed (with CLI11) and checked against
    the parameter list: the settings must be values the window offers.

    Pure: callable from any thread. */
struct ConsoleOptions
{
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int numChannels = 1;

    /** Where outputs go; empty: next to each input. */
    std::string outputFolder;

    /** Under an output folder, files given by absolute paths inside it keep
        their folders below it; empty: the file name alone. */
    std::string baseFolder;

    /** Files converted at a time; 0: one per hardware thread. */
    int jobs = 0;

    bool json = false;

    /** A file each entry's JSON object is appended to as it ends; empty:
        none. */
    std::string journal;

    /** Each entry's output name and whether it is free, nothing written. */
    bool dryRun = false;

    /** No progress line and no closing summary on standard error. */
    bool quiet = false;

    /** Paths on standard input are separated by NUL rather than line breaks. */
    bool nullSeparated = false;

    /** Files, folders and "-" (standard input), in order. */
    std::vector<std::string> inputs;

    /** What parsing gave: options to run with, or text to print and an exit
        status (0 for --help and --version, 2 for a usage error). */
    struct Parsed
    {
        bool run = false;
        int exitStatus = 0;
        std::string message; // for standard output when exitStatus is 0, else standard error
    };

    /** Parses `arguments` (the program's name first). */
    static Parsed parse (const std::vector<std::string>& arguments, const ParameterList& parameters, ConsoleOptions& options);
};
