#pragma once

#include "InputPaths.h"
#include "LineReader.h"

#include <memory>
#include <string>
#include <vector>

/** The entries of a command line, one at a time and in order: each file as
    given (made absolute), each folder as its audio files in natural order
    without our own outputs, and for "-" the paths read from standard input,
    as a stream. Nothing is checked here: the worker reports what it cannot
    convert.

    One thread at a time. */
class EntrySource
{
public:
    struct Entry
    {
        /** The path as an entry's text (FilePath::toEntryText). */
        juce::String path;

        /** The folder its sub-folders are kept from under an output
            folder: for a file found in a folder that was given, the given
            folder's parent, so that its own name is kept; for a file given
            as a relative path, the working folder, so that it keeps the
            folders it was written with; for one given as an absolute path,
            the base folder given (empty: none, the file name alone). */
        juce::String baseFolder;
    };

    /** `standardInput` is read for "-", with `separator` between paths;
        `baseFolder` (an entry's text, or empty) is the base of the files
        given as absolute paths. */
    EntrySource (std::vector<std::string> inputs, const InputPaths& inputPaths, int standardInput, char separator, juce::String baseFolder = {});

    using Got = LineReader::Got;

    /** The next entry; nothingYet only where `mayWait` is false and standard
        input has nothing more yet. */
    template <typename ShouldStop>
    Got next (Entry& entry, ShouldStop shouldStop, bool mayWait)
    {
        for (;;)
        {
            if (shouldStop())
                return Got::end;

            if (nextInFolder < folderFiles.size())
            {
                entry = { folderFiles[nextInFolder++], folderBase };
                return Got::record;
            }

            if (reading)
            {
                std::string record;
                const auto got = reader->next (record, shouldStop, mayWait);

                if (got == Got::nothingYet)
                    return got;

                if (got == Got::record)
                {
                    if (refuse (record, entry) || expand (record, entry))
                        return Got::record;

                    continue;
                }

                reading = false;
            }

            if (nextInput >= inputs.size())
                return Got::end;

            const auto& input = inputs[nextInput++];

            // Standard input is read once, however often "-" is given.
            if (input == "-")
            {
                reading = ! stdinTaken;
                stdinTaken = true;
                continue;
            }

            if (refuse (input, entry) || expand (input, entry))
                return Got::record;
        }
    }

    /** The path an argument or a line names, made absolute; bytes that need
        not be text. */
    static FilePath absolutePathOf (const std::string& given);

    /** The folder the command runs in, by its bytes; empty if it cannot be
        told. */
    static FilePath workingFolder();

    /** True if standard input could not be read to its end. */
    bool inputFailed() const noexcept { return reader->failed(); }

private:
    /** For what names no file (EntryCheck), an entry the worker refuses in
        its place, never resolved against the working folder; true when
        `entry` was set. */
    static bool refuse (const std::string& given, Entry& entry);

    /** An entry for a file, or the folder's files queued; true when `entry`
        was set. */
    bool expand (const std::string& given, Entry& entry);

    const std::vector<std::string> inputs;
    const InputPaths& inputPaths;
    std::unique_ptr<LineReader> reader;
    size_t nextInput = 0;
    bool reading = false, stdinTaken = false;

    juce::StringArray folderFiles;
    int nextInFolder = 0;
    juce::String folderBase;
    const juce::String absoluteBase;
};
