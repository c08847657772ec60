#include "InstanceChannel.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <mutex>
#include <unistd.h>

namespace
{
/** A name no other test or instance uses. */
std::string testName (const char* what)
{
    return InstanceChannel::nameFor (::getuid(), ":test", std::string (what) + "/" + std::to_string (::getpid()));
}

/** What the listening instance was handed, in the order of the starts. */
struct Received
{
    std::mutex mutex;
    std::vector<std::vector<std::string>> starts;

    void add (std::vector<std::string> arguments)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        starts.push_back (std::move (arguments));
    }

    std::vector<std::vector<std::string>> get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return starts;
    }
};
} // namespace

TEST (InstanceChannel, TheFirstStartListensAndLaterOnesHandTheirBytesOver)
{
    const auto name = testName ("handover");
    auto first = InstanceChannel::claimOrHandOver (name, { "/a.wav" });
    ASSERT_NE (first.channel, nullptr);
    EXPECT_FALSE (first.handedOver);

    Received received;
    first.channel->startListening ([&received] (std::vector<std::string> arguments)
                                   { received.add (std::move (arguments)); });

    // Bytes that are no UTF-8, an empty argument, an option, a long name
    // and none at all arrive as they were sent.
    const std::vector<std::vector<std::string>> sent {
        { "/music/caf\xe9.flac", "", "--an-option", "file:///x%20y.wav" },
        { std::string (300000, 'n') },
        {},
    };

    for (const auto& arguments : sent)
    {
        const auto later = InstanceChannel::claimOrHandOver (name, arguments);
        EXPECT_TRUE (later.handedOver);
        EXPECT_EQ (later.channel, nullptr);
    }

    // The answer comes once the arguments are handed on: all are there.
    EXPECT_EQ (received.get(), sent);
}

TEST (InstanceChannel, TheNameIsFreeOnceTheInstanceEnds)
{
    const auto name = testName ("ended");
    {
        auto first = InstanceChannel::claimOrHandOver (name, {});
        ASSERT_NE (first.channel, nullptr);
        first.channel->startListening ([] (std::vector<std::string>) {});
    }

    auto next = InstanceChannel::claimOrHandOver (name, { "/b.wav" });
    EXPECT_FALSE (next.handedOver);
    EXPECT_NE (next.channel, nullptr);
}

TEST (InstanceChannel, NamesDifferByDisplayAndSettings)
{
    const auto base = InstanceChannel::nameFor (1000, ":0", "/home/u/.config/sondrel/settings.json");
    EXPECT_EQ (base, InstanceChannel::nameFor (1000, ":0", "/home/u/.config/sondrel/settings.json"));
    EXPECT_NE (base, InstanceChannel::nameFor (1001, ":0", "/home/u/.config/sondrel/settings.json"));
    EXPECT_NE (base, InstanceChannel::nameFor (1000, ":1", "/home/u/.config/sondrel/settings.json"));
    EXPECT_NE (base, InstanceChannel::nameFor (1000, ":0", "/tmp/other/sondrel/settings.json"));
    // Any display name fits the socket's name.
    EXPECT_LT (InstanceChannel::nameFor (4000000000u, std::string (500, 'd'), std::string (5000, 's')).size(), 100u);
}

#endif
