#include "InstanceChannel.h"

#if defined(__linux__)

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A start waits this long for the instance's answer, and the instance this
// long for each piece of a start's arguments: long enough for a busy
// machine, short enough that a hung instance only delays a start.
constexpr int answerWaitMs = 10000;
constexpr int pieceWaitMs = 5000;

std::uint64_t fnv1a (const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;

    for (const auto byte : bytes)
    {
        hash ^= static_cast<unsigned char> (byte);
        hash *= 1099511628211ull;
    }

    return hash;
}

sockaddr_un addressOf (const std::string& name, socklen_t& length)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Abstract: the leading NUL; nothing is left in the file system when
    // the instance ends, however it ends.
    const auto size = std::min (name.size(), sizeof (address.sun_path) - 1);
    std::memcpy (address.sun_path + 1, name.data(), size);
    length = static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + 1 + size);
    return address;
}

bool isSameUser (int connection)
{
    ucred credentials {};
    socklen_t size = sizeof (credentials);
    return ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

bool waitFor (int descriptor, short events, int waitMs)
{
    pollfd entry { descriptor, events, 0 };

    for (;;)
    {
        const auto ready = ::poll (&entry, 1, waitMs);

        if (ready > 0)
            return true;

        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll (int connection, const std::string& bytes)
{
    size_t sent = 0;

    while (sent < bytes.size())
    {
        if (! waitFor (connection, POLLOUT, answerWaitMs))
            return false;

        const auto count = ::send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return false;

        sent += static_cast<size_t> (count);
    }

    return true;
}

/** Hands the arguments to the instance listening at the address; true once
    it said it has them. */
bool handOver (const sockaddr_un& address, socklen_t length, const std::vector<std::string>& arguments)
{
    const auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;

    std::string message;
    for (const auto& argument : arguments)
        message.append (argument).push_back ('\0');

    char answer = 0;
    // Another user may have taken the name first: our names are not theirs
    // to read.
    const auto delivered = ::connect (connection, reinterpret_cast<const sockaddr*> (&address), length) == 0
                           && isSameUser (connection)
                           && sendAll (connection, message)
                           && ::shutdown (connection, SHUT_WR) == 0
                           && waitFor (connection, POLLIN, answerWaitMs)
                           && ::recv (connection, &answer, 1, 0) == 1;

    ::close (connection);
    return delivered;
}
} // namespace

std::string InstanceChannel::nameFor (unsigned int userId, const std::string& display, const std::string& settingsPath)
{
    char hex[17];
    std::snprintf (hex, sizeof (hex), "%016llx", static_cast<unsigned long long> (fnv1a (display + '\0' + settingsPath)));
    return "org.sondrel.Sondrel/" + std::to_string (userId) + "/" + hex;
}

InstanceChannel::Claim InstanceChannel::claimOrHandOver (const std::string& name, const std::vector<std::string>& arguments)
{
    socklen_t length = 0;
    const auto address = addressOf (name, length);
    Claim claim;

    // Two starts at once: one binds, the other finds it bound and hands
    // over; one that finds it bound by an instance that has just ended
    // tries once more.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listening < 0)
            return claim;

        if (::bind (listening, reinterpret_cast<const sockaddr*> (&address), length) == 0)
        {
            if (::listen (listening, 64) == 0)
                claim.channel.reset (new InstanceChannel (listening));
            else
                ::close (listening);

            return claim;
        }

        const auto error = errno;
        ::close (listening);

        if (error != EADDRINUSE)
            return claim;

        if (handOver (address, length, arguments))
        {
            claim.handedOver = true;
            return claim;
        }
    }

    return claim;
}

InstanceChannel::InstanceChannel (int listeningSocket)
    : socket (listeningSocket)
{
    if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
        wakePipe[0] = wakePipe[1] = -1;
}

InstanceChannel::~InstanceChannel()
{
    if (thread.joinable())
    {
        const char stop = 0;
        while (::write (wakePipe[1], &stop, 1) < 0 && errno == EINTR)
        {
        }
        thread.join();
    }

    ::close (socket);

    for (const auto end : wakePipe)
        if (end >= 0)
            ::close (end);
}

void InstanceChannel::startListening (std::function<void (std::vector<std::string>)> onArguments)
{
    // Without a way to wake the thread it could not be stopped: the starts
    // then wait for an answer in vain and go on alone.
    if (thread.joinable() || wakePipe[0] < 0)
        return;

    handler = std::move (onArguments);
    thread = std::thread ([this]
                          { listen(); });
}

void InstanceChannel::listen()
{
    for (;;)
    {
        pollfd entries[] = { { socket, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

        if (::poll (entries, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }

        if (entries[1].revents != 0)
            return;

        const auto connection = ::accept4 (socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;

        if (isSameUser (connection))
            serve (connection);

        ::close (connection);
    }
}

void InstanceChannel::serve (int connection)
{
    std::string message;
    char buffer[65536];

    for (;;)
    {
        if (! waitFor (connection, POLLIN, pieceWaitMs))
            return;

        const auto count = ::recv (connection, buffer, sizeof (buffer), 0);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return;

        if (count == 0)
            break;

        if (message.size() + static_cast<size_t> (count) > maximumBytes)
            return;

        message.append (buffer, static_cast<size_t> (count));
    }

    // Each argument ends with a NUL: a last one without is cut short.
    if (! message.empty() && message.back() != '\0')
        return;

    std::vector<std::string> arguments;
    for (size_t start = 0; start < message.size();)
    {
        const auto end = message.find ('\0', start);
        arguments.emplace_back (message, start, end - start);
        start = end + 1;
    }

    handler (std::move (arguments));

    const char answer = 1;
    ::send (connection, &answer, 1, MSG_NOSIGNAL);
}

#else

// Elsewhere no channel is made: on Windows JUCE hands another start's
// command line over itself.
std::string InstanceChannel::nameFor (unsigned int, const std::string&, const std::string&)
{
    return {};
}

InstanceChannel::Claim InstanceChannel::claimOrHandOver (const std::string&, const std::vector<std::string>&)
{
    return {};
}

InstanceChannel::InstanceChannel (int listeningSocket)
    : socket (listeningSocket)
{
}

InstanceChannel::~InstanceChannel() = default;

void InstanceChannel::startListening (std::function<void (std::vector<std::string>)>)
{
}

#endif
