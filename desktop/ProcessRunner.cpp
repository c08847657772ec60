#include "ProcessRunner.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
void closeIfOpen (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

/** Waits for the child to end, giving up after the deadline; true once it
    is reaped. Polls the wake pipe meanwhile, so a stop cuts the wait short. */
bool reapBefore (pid_t pid, int& status, juce::uint32 deadline, int wakeFd)
{
    for (;;)
    {
        const auto result = ::waitpid (pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR))
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        if (wakeFd >= 0)
        {
            pollfd wake { wakeFd, POLLIN, 0 };
            if (::poll (&wake, 1, 20) > 0)
                return false;
        }
        else
        {
            juce::Thread::sleep (20);
        }
    }
}

/** Starts arguments[0] with the rest as its arguments, straight from an
    argument vector (no shell ever sees them): standard input from
    /dev/null, standard output into outputFd (or /dev/null if it is -1),
    standard error to /dev/null, default signal handling, and a session of
    its own when `ownSession`. Returns posix_spawn's error, 0 on success. */
int spawn (const juce::StringArray& arguments, int outputFd, bool ownSession, pid_t& pid)
{
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2 (&actions, outputFd, 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    // GTK and Qt chatter on standard error; nobody reads it.
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors the libraries of this process opened without close-on-exec
    // (the display connection among them) are none of the program's business.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
#endif

    // The program starts with default signal handling and nothing blocked,
    // whatever this process changed for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t noSignals, defaultSignals;
    sigemptyset (&noSignals);
    sigemptyset (&defaultSignals);
    sigaddset (&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &defaultSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // A Ctrl+C in the terminal that started us is not the program's.
    if (ownSession)
        flags |= POSIX_SPAWN_SETSID;
#else
    juce::ignoreUnused (ownSession);
#endif
    posix_spawnattr_setflags (&attributes, flags);

    const auto result = ::posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    return result;
}

struct Ending
{
    bool stopped = false;
    int exitCode = -1;
    std::string output;
};

/** Ends the child: politely first, then for good, and reaps it. */
void endAndReap (pid_t pid)
{
    int status = 0;
    ::kill (pid, SIGTERM);
    if (! reapBefore (pid, status, juce::Time::getMillisecondCounter() + 2000, -1))
    {
        ::kill (pid, SIGKILL);
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
}

/** Reads the child's output to its end and reaps it; a byte on the wake
    pipe stops it early, and then the child is ended too. */
Ending collectUntilExit (pid_t pid, int outputFd, int wakeFd)
{
    Ending ending;
    char buffer[65536];

    for (;;)
    {
        pollfd fds[2] = { { outputFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }

        if (fds[1].revents != 0)
        {
            ending.stopped = true;
            break;
        }

        const auto got = ::read (outputFd, buffer, sizeof (buffer));
        if (got > 0)
            ending.output.append (buffer, (size_t) got);
        else if (got == 0 || errno != EINTR)
            break;
    }

    ::close (outputFd);

    // A program that closed its output is about to end; a stop still cuts
    // the wait short.
    int status = 0;
    if (! ending.stopped && ! reapBefore (pid, status, std::numeric_limits<juce::uint32>::max(), wakeFd))
        ending.stopped = true;

    if (ending.stopped)
    {
        endAndReap (pid);
        return ending;
    }

    ending.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return ending;
}
} // namespace

ProcessRunner::~ProcessRunner()
{
    stop();
}

void ProcessRunner::stop()
{
    if (wakeWriteEnd >= 0)
    {
        const char byte = 1;
        while (::write (wakeWriteEnd, &byte, 1) < 0 && errno == EINTR)
        {
        }
    }

    if (readerThread.joinable())
        readerThread.join();

    closeIfOpen (wakeWriteEnd);
    closeIfOpen (wakeReadEnd);
    running = false;
    processId = 0;
}

bool ProcessRunner::start (const juce::StringArray& arguments, Finished onFinished)
{
    if (running || arguments.isEmpty())
        return false;

    // The last program has ended and its thread has posted its answer.
    if (readerThread.joinable())
        readerThread.join();
    closeIfOpen (wakeWriteEnd);
    closeIfOpen (wakeReadEnd);

    int output[2] = { -1, -1 };
    int wake[2] = { -1, -1 };

    if (::pipe2 (output, O_CLOEXEC) != 0)
        return false;

    if (::pipe2 (wake, O_CLOEXEC) != 0)
    {
        closeIfOpen (output[0]);
        closeIfOpen (output[1]);
        return false;
    }

    pid_t pid = 0;
    const auto spawnResult = spawn (arguments, output[1], false, pid);
    closeIfOpen (output[1]);

    if (spawnResult != 0)
    {
        closeIfOpen (output[0]);
        closeIfOpen (wake[0]);
        closeIfOpen (wake[1]);
        return false;
    }

    processId = (int) pid;
    running = true;
    // Both ends stay open until the thread is joined, so that a stop never
    // writes into a pipe nobody can read (SIGPIPE).
    wakeWriteEnd = wake[1];
    wakeReadEnd = wake[0];

    std::weak_ptr<Token> alive = aliveToken;
    const int outputFd = output[0];
    const int wakeFd = wake[0];

    readerThread = std::thread ([this, alive, pid, outputFd, wakeFd, onFinished = std::move (onFinished)]
                                {
                                    auto ending = collectUntilExit (pid, outputFd, wakeFd);
                                    if (ending.stopped)
                                        return;

                                    juce::MessageManager::callAsync ([this, alive, ending = std::move (ending), onFinished]
                                                                     {
                                                                         // Posted before this runner went away.
                                                                         if (alive.expired())
                                                                             return;

                                                                         running = false;
                                                                         processId = 0;

                                                                         if (onFinished != nullptr)
                                                                             onFinished (ending.exitCode, ending.output);
                                                                     }); });

    return true;
}

bool ProcessRunner::launch (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    pid_t pid = 0;
    if (spawn (arguments, -1, true, pid) != 0)
        return false;

    // Reaped by a thread of its own, so that no defunct process is left and
    // nothing here waits for (or ends) a program that may outlive us.
    try
    {
        std::thread ([pid]
                     {
                         int status = 0;
                         while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
                         {
                         } })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the program runs all the same, and is left
        // defunct once it ends.
    }
    return true;
}

juce::String ProcessRunner::findInPath (const juce::String& name)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});

    for (const auto& folder : folders)
    {
        // A relative entry would depend on our current folder.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }

    return {};
}

#else

ProcessRunner::~ProcessRunner() = default;

void ProcessRunner::stop() {}

bool ProcessRunner::start (const juce::StringArray&, Finished)
{
    return false;
}

bool ProcessRunner::launch (const juce::StringArray&)
{
    return false;
}

juce::String ProcessRunner::findInPath (const juce::String&)
{
    return {};
}

#endif
