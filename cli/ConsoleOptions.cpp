/*
 * Turns the program's argument list into a filled ConsoleOptions, or into text to print with an
 * exit status. The three audio settings first take their defaults from the parameter list, and the
 * same list supplies the values their validators accept. CLI11 is given references to the fields
 * of the caller's options, so parsing writes straight into them. Help, version and usage errors
 * leave CLI11 as exceptions and are turned into a Parsed here, so the caller need only look at its
 * run flag.
 */
#include "ConsoleOptions.h"

#include <CLI/CLI.hpp>

namespace
{
/** A check that a value is one of the list's, whose message lists them. */
CLI::Validator oneOf (const juce::Array<int>& values)
{
    std::vector<int> allowed (values.begin(), values.end());
    std::string names;

    for (const auto value : allowed)
        names += (names.empty() ? "" : ", ") + std::to_string (value);

    // The lambda holds its own copies of the list and the text, because the validator is used
    // during parsing, after this function has returned. An empty string means the value is
    // accepted, any other string is the error. With 1 and 2 allowed, "3" gives "'3' is not one of
    // the values offered: 1, 2".
    return CLI::Validator (
        [allowed, names] (std::string& text) -> std::string
        {
            int value = 0;

            if (CLI::detail::lexical_cast (text, value) && std::find (allowed.begin(), allowed.end(), value) != allowed.end())
                return {};

            return "'" + text + "' is not one of the values offered: " + names;
        },
        "{" + names + "}");
}

int defaultValue (const ParameterList& parameters, const char* group, int fallback)
{
    return parameters.getValue (group, parameters.getDefaultIndex (group), fallback);
}
} // namespace

ConsoleOptions::Parsed ConsoleOptions::parse (const std::vector<std::string>& arguments, const ParameterList& parameters, ConsoleOptions& options)
{
    // Set before the options are registered: capture_default_str() copies the current value into
    // the help text, and a setting not given on the command line keeps it.
    options.sampleRate = defaultValue (parameters, "samplerate", 44100);
    options.bitsPerSample = defaultValue (parameters, "bit", 16);
    options.numChannels = defaultValue (parameters, "channel", 1);

    CLI::App app ("Converts audio files to PCM WAV, written as NAME_RATE_BITS_CHANNELS.wav next to each input "
                  "(or under --output-folder); an existing file is never replaced. One line per entry on standard output.",
                  "sondrel-convert");
    app.set_version_flag ("--version", std::string ("sondrel-convert ") + SONDREL_VERSION_STRING);

    app.add_option ("-r,--rate", options.sampleRate, "Sample rate of the outputs, in Hz")
        ->check (oneOf (parameters.getValues ("samplerate")))
        ->capture_default_str();
    app.add_option ("-b,--bits", options.bitsPerSample, "Bits per sample of the outputs")
        ->check (oneOf (parameters.getValues ("bit")))
        ->capture_default_str();
    app.add_option ("-c,--channels", options.numChannels, "Channels of the outputs (more are mixed down, mono is duplicated)")
        ->check (oneOf (parameters.getValues ("channel")))
        ->capture_default_str();
    app.add_option ("-o,--output-folder", options.outputFolder, "Write the outputs under this folder, keeping the sub-folders of a folder given, instead of next to each input");
    app.add_option ("--base", options.baseFolder, "With -o, a file given by an absolute path under this folder keeps its folders below it (others: the file name alone)");
    // The range applies only to a number that is given: -j 0 is refused, while leaving the option
    // out keeps the field's 0.
    app.add_option ("-j,--jobs", options.jobs, "Files converted at a time (default: one per processor)")
        ->check (CLI::Range (1, 1024));
    app.add_flag ("--dry-run", options.dryRun, "Tell each entry's output name and whether it is free, exists or is another input's; write nothing");
    app.add_flag ("--json", options.json, "One JSON object per entry on standard output instead of a line of text");
    app.add_option ("--journal", options.journal, "Append each entry's JSON object to this file as soon as the entry ends, in the order they end (created if missing, never truncated)");
    app.add_flag ("-q,--quiet", options.quiet, "No progress line and no closing summary on standard error (errors are still told)");
    app.add_flag ("-0,--null", options.nullSeparated, "Paths read from standard input ('-') are separated by NUL, not by line breaks");
    app.add_option ("inputs", options.inputs, "Audio files, folders (their audio files, in natural order), or - for paths on standard input")
        ->required();

    // CLI11's vector overload takes the arguments last first. Program, -r, 44100, a.wav becomes
    // a.wav, 44100, -r, once the name, now at the back, is dropped.
    std::vector<std::string> reversed (arguments.rbegin(), arguments.rend());
    if (! reversed.empty())
        reversed.pop_back(); // the program's name

    Parsed parsed;

    try
    {
        // Help and version requests derive from ParseError, so their handlers must stay ahead of
        // the general one, or they would end with status 2.
        app.parse (reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        parsed.message = app.help();
        return parsed;
    }
    catch (const CLI::CallForVersion&)
    {
        parsed.message = std::string ("sondrel-convert ") + SONDREL_VERSION_STRING + "\n";
        return parsed;
    }
    catch (const CLI::ParseError& error)
    {
        parsed.exitStatus = 2;
        parsed.message = std::string ("sondrel-convert: ") + error.what() + "\nTry 'sondrel-convert --help' for more information.\n";
        return parsed;
    }

    parsed.run = true;
    return parsed;
}
