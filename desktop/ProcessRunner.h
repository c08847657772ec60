#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

/** Runs one helper program at a time (a file dialog) from an argument
    vector, never through a shell, and hands its standard output and exit
    code to the message thread when it ends. Its output is read on a thread
    of its own, so the window never waits for the program, and the program
    is always reaped: no defunct process is left behind.

    POSIX only; on Windows start() always fails.

    Message thread only, except for the reading thread it owns. */
class ProcessRunner
{
public:
    /** The exit code (-1 if a signal ended the program) and everything it
        wrote to its standard output. */
    using Finished = std::function<void (int exitCode, const std::string& output)>;

    ProcessRunner() = default;

    /** Ends a program still running (its answer is dropped) and reaps it. */
    ~ProcessRunner();

    /** Starts arguments[0] (a path, or a name looked up in PATH) with the
        rest as its arguments; its standard error goes nowhere. False if it
        could not be started, or if one is running already. onFinished is
        called on the message thread, unless this runner is gone by then. */
    bool start (const juce::StringArray& arguments, Finished onFinished);

    /** True from a successful start until onFinished has been called. */
    bool isRunning() const noexcept { return running; }

    /** The running program's process id, or 0. */
    int getProcessId() const noexcept { return running ? processId : 0; }

    /** Starts a program that is left to itself (a file manager): in a
        session of its own, its output going nowhere, never waited for nor
        ended by us, only reaped once it ends. The same argument vector as
        start(); false if it could not be started. Any thread. */
    static bool launch (const juce::StringArray& arguments);

    /** The absolute path of the executable `name` in the first folder of
        PATH that has one (relative entries are skipped); empty if none has
        it, and always on Windows. */
    static juce::String findInPath (const juce::String& name);

private:
    void stop();

    /** Tells a callback already posted whether this runner still exists. */
    struct Token
    {
    };

    std::shared_ptr<Token> aliveToken = std::make_shared<Token>();
    std::thread readerThread;
    int wakeWriteEnd = -1, wakeReadEnd = -1;
    int processId = 0;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessRunner)
};
