#pragma once

#include "TestPrinters.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

/** sondrel-convert run as a shell runs it: arguments, standard input from
    a text, standard output and error caught in files, in a working folder;
    the exit status as a shell reports it (128 + a signal's number). */
class ConsoleProcess
{
public:
    ConsoleProcess (const juce::StringArray& arguments, const juce::MemoryBlock& standardInput, const juce::File& workingFolder, const juce::StringPairArray& environment = {})
        : ConsoleProcess (&standardInput, arguments, workingFolder, environment)
    {
    }

    /** Standard input from a pipe that the test writes (writeInput) and
        closes (closeInput) while the program runs. */
    struct FromPipe
    {
    };

    ConsoleProcess (FromPipe, const juce::StringArray& arguments, const juce::File& workingFolder)
        : ConsoleProcess (nullptr, arguments, workingFolder, {})
    {
    }

    /** All of `bytes` into the pipe; false if the program is gone. */
    bool writeInput (const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();)
        {
            const auto wrote = ::write (inputPipe, bytes.data() + done, bytes.size() - done);

            if (wrote < 0 && errno == EINTR)
                continue;

            if (wrote <= 0)
                return false;

            done += (size_t) wrote;
        }

        return true;
    }

    void closeInput()
    {
        if (inputPipe >= 0)
            ::close (inputPipe);

        inputPipe = -1;
    }

    /** Standard error (and standard output too, with `outputToo`) on a
        pseudo-terminal of `columns` columns, which passes the bytes on as
        they are written (no line break made CR LF); standard input empty. */
    struct OnTerminal
    {
        int columns = 80;
        bool outputToo = false;
    };

    ConsoleProcess (OnTerminal terminal, const juce::StringArray& arguments, const juce::File& workingFolder, const juce::StringPairArray& environment = {})
        : ConsoleProcess (&noInput(), arguments, workingFolder, environment, &terminal)
    {
    }

    /** What the program wrote to the terminal so far (all of it once wait
        returned). */
    std::string getTerminalBytes()
    {
        readTerminal (false);
        return terminalBytes;
    }

private:
    static const juce::MemoryBlock& noInput()
    {
        static const juce::MemoryBlock empty;
        return empty;
    }

    /** Drains the terminal; with `toTheEnd`, until the program's side is closed. */
    void readTerminal (bool toTheEnd)
    {
        while (terminalMaster >= 0)
        {
            pollfd ready { terminalMaster, POLLIN, 0 };

            if (::poll (&ready, 1, toTheEnd ? 60000 : 0) <= 0)
                return;

            char buffer[4096];
            const auto got = ::read (terminalMaster, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            // EIO: every descriptor of the program's side is closed.
            if (got <= 0)
            {
                ::close (terminalMaster);
                terminalMaster = -1;
                return;
            }

            terminalBytes.append (buffer, (size_t) got);
        }
    }

    ConsoleProcess (const juce::MemoryBlock* standardInput, const juce::StringArray& arguments, const juce::File& workingFolder, const juce::StringPairArray& environment, const OnTerminal* terminal = nullptr)
        : folder (workingFolder)
    {
        // Test programs run in parallel, each counting from 1: the process's
        // id keeps two of them out of one folder.
        const auto io = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sondrel-console-io-" + juce::String ((int) ::getpid()) + "-" + juce::String (++count));
        io.createDirectory();
        inFile = io.getChildFile ("in");
        outFile = io.getChildFile ("out");
        errFile = io.getChildFile ("err");
        // (JUCE deletes a file it is to fill with nothing.)
        if (standardInput != nullptr)
        {
            inFile.replaceWithData (standardInput->getData(), standardInput->getSize());
            inFile.create();
        }

        // A program gone before the test stops writing must fail the write,
        // not end the test.
        int pipeEnds[2] = { -1, -1 };
        if (standardInput == nullptr && ::pipe2 (pipeEnds, O_CLOEXEC) == 0)
        {
            ::signal (SIGPIPE, SIG_IGN);
            inputPipe = pipeEnds[1];
        }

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
        if (standardInput != nullptr)
            posix_spawn_file_actions_addopen (&actions, 0, inFile.getFullPathName().toRawUTF8(), O_RDONLY, 0);
        else
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], 0);

        int terminalSide = -1;
        if (terminal != nullptr)
        {
            terminalMaster = ::posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (terminalMaster >= 0 && ::grantpt (terminalMaster) == 0 && ::unlockpt (terminalMaster) == 0)
                terminalSide = ::open (::ptsname (terminalMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);

            if (terminalSide >= 0)
            {
                termios settings {};
                ::tcgetattr (terminalSide, &settings);
                ::cfmakeraw (&settings);
                ::tcsetattr (terminalSide, TCSANOW, &settings);
                const winsize size { 24, (unsigned short) terminal->columns, 0, 0 };
                ::ioctl (terminalMaster, TIOCSWINSZ, &size);
            }
        }

        if (terminal != nullptr && terminal->outputToo && terminalSide >= 0)
            posix_spawn_file_actions_adddup2 (&actions, terminalSide, 1);
        else
            posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (terminalSide >= 0)
            posix_spawn_file_actions_adddup2 (&actions, terminalSide, 2);
        else
            posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The child runs in the working folder: relative paths are its.
        posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
        started = posix_spawn (&pid, SONDREL_CONVERT, &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);

        // Only the program holds the terminal's side: its end is the end.
        if (terminalSide >= 0)
            ::close (terminalSide);

        if (pipeEnds[0] >= 0)
            ::close (pipeEnds[0]);
    }

public:
    ~ConsoleProcess()
    {
        closeInput();

        if (started && ! waited)
        {
            ::kill (pid, SIGKILL);
            wait();
        }

        if (terminalMaster >= 0)
            ::close (terminalMaster);

        inFile.getParentDirectory().deleteRecursively();
    }

    /** Waits for the end; the exit status, or 128 + the signal that ended it. */
    int wait()
    {
        if (! started)
            return -1;

        if (! waited)
        {
            readTerminal (true);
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
    int inputPipe = -1, terminalMaster = -1;
    std::string terminalBytes;
    pid_t pid = -1;
    bool started = false, waited = false;
    int exitStatus = -1;
};
