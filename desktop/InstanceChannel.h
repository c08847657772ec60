#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

/** One window per user, display and settings folder on Linux: the first
    start listens on an abstract Unix socket of that name, and a later start
    hands its arguments to it, as bytes, instead of opening a window of its
    own. JUCE's own mechanism sends nothing on Linux.

    On the socket, a start sends its arguments each ended by a NUL byte,
    then ends its writing; the listener answers one byte once it has them
    all. Only a process of the same user is heard. */
class InstanceChannel
{
public:
    /** What a start should do. */
    struct Claim
    {
        /** Another instance took the arguments: this start ends. */
        bool handedOver = false;
        /** Set when this start listens: it is the first. Neither set: no
            socket could be made or the other did not answer, and the start
            goes on alone. */
        std::unique_ptr<InstanceChannel> channel;
    };

    /** The socket's name (without the leading NUL) for the user, the
        display and the settings file's path: the last two hashed, so that
        any length fits. */
    static std::string nameFor (unsigned int userId, const std::string& display, const std::string& settingsPath);

    /** Listens under `name`, or hands `arguments` to the instance that does. */
    static Claim claimOrHandOver (const std::string& name, const std::vector<std::string>& arguments);

    ~InstanceChannel();

    /** Starts the thread that takes later starts' arguments; each start's
        arguments reach `onArguments` on that thread. Starts that came
        before this call wait in the socket's queue. */
    void startListening (std::function<void (std::vector<std::string>)> onArguments);

    /** The most a start may send, in bytes: more is not taken. */
    static constexpr size_t maximumBytes = 16u << 20;

private:
    explicit InstanceChannel (int listeningSocket);
    void listen();
    void serve (int connection);

    int socket = -1;
    int wakePipe[2] = { -1, -1 };
    std::function<void (std::vector<std::string>)> handler;
    std::thread thread;
};
