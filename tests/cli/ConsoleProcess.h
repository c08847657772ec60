#pragma once

#include "TestPrinters.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/** sondrel-convert run as a shell runs it: arguments, standard input from
    a text, standard output and error caught in files, in a working folder;
    the exit status as a shell reports it (128 + a signal's number). */
class ConsoleProcess
{
public:
    ConsoleProcess (const juce::StringArray& arguments, const juce::MemoryBlock& standardInput, const juce::File& workingFolder, const juce::StringPairArray& environment = {})
        : folder (workingFolder)
    {
        const auto io = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sondrel-console-io-" + juce::String (++count), {}, false);
        io.createDirectory();
        inFile = io.getChildFile ("in");
        outFile = io.getChildFile ("out");
        errFile = io.getChildFile ("err");
        // (JUCE deletes a file it is to fill with nothing.)
        inFile.replaceWithData (standardInput.getData(), standardInput.getSize());
        inFile.create();

        std::vector<std::string> args { SONDREL_CONVERT };
        for (const auto& a : arguments)
            args.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        std::vector<std::string> env;
        for (auto** e = environ; *e != nullptr; ++e)
            env.emplace_back (*e);
        for (const auto& key : environment.getAllKeys())
            env.push_back ((key + "=" + environment[key]).toStdString());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, inFile.getFullPathName().toRawUTF8(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The child runs in the working folder: relative paths are its.
        posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
        started = posix_spawn (&pid, SONDREL_CONVERT, &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~ConsoleProcess()
    {
        if (started && ! waited)
        {
            ::kill (pid, SIGKILL);
            wait();
        }

        inFile.getParentDirectory().deleteRecursively();
    }

    /** Waits for the end; the exit status, or 128 + the signal that ended it. */
    int wait()
    {
        if (! started)
            return -1;

        if (! waited)
        {
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            waited = true;
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }

        return exitStatus;
    }

    void signal (int number) { ::kill (pid, number); }

    juce::String getOutput() const { return outFile.loadFileAsString(); }

    /** Standard output as bytes, for output that must be checked to be
        UTF-8 before it is made text. */
    std::string getOutputBytes() const
    {
        juce::MemoryBlock bytes;
        outFile.loadFileAsData (bytes);
        return bytes.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }
    juce::String getErrors() const { return errFile.loadFileAsString(); }

    /** Standard output's lines, with the working folder's path written as
        "{dir}". */
    juce::StringArray getOutputLines() const
    {
        auto lines = juce::StringArray::fromLines (getOutput().replace (folder.getFullPathName(), "{dir}"));
        lines.removeEmptyStrings();
        return lines;
    }

private:
    static inline std::atomic<int> count { 0 };
    juce::File folder, inFile, outFile, errFile;
    pid_t pid = -1;
    bool started = false, waited = false;
    int exitStatus = -1;
};
