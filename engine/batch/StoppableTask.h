#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

/** Runs `task` on a thread of its own and waits for it while `shouldStop`
    (polled on the calling thread a few times a second) stays false: work
    that can wait in the kernel for ever (a folder walk, a look at a file on
    a network share that stopped answering) never holds up a stop. On a stop
    the task is left behind and what it returns is dropped, so it must own
    everything it touches. `underWay` counts the tasks that have not
    returned, those left behind included; nothing of a task outlives its
    count. Asked to stop already, it does not start the task; without a
    thread to be had, it runs it on the calling one. A task that returned
    is joined; only one left behind is detached. */
template <typename Result>
std::optional<Result> runUnlessStopped (std::function<Result()> task, const std::function<bool()>& shouldStop, std::atomic<int>& underWay)
{
    struct Shared
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::optional<Result> result;
    };

    if (shouldStop())
        return std::nullopt;

    auto shared = std::make_shared<Shared>();
    auto work = std::make_shared<std::function<Result()>> (std::move (task));
    ++underWay;

    // Joined once done; detached only when left behind. A thread of ours
    // still ending as the process exits can hang that exit under Wine.
    std::thread worker;

    try
    {
        worker = std::thread ([shared, work, &underWay]() mutable
                              {
                         auto result = (*work)();
                         {
                             const std::lock_guard<std::mutex> guard (shared->lock);
                             shared->result = std::move (result);
                             shared->done = true;
                             shared->finished.notify_all();
                         }
                         work.reset();
                         shared.reset();
                         --underWay; });
    }
    catch (const std::system_error&)
    {
        --underWay;
        return (*work)();
    }

    std::unique_lock<std::mutex> guard (shared->lock);

    while (! shared->finished.wait_for (guard, std::chrono::milliseconds (50), [&shared]
                                        { return shared->done; }))
        if (shouldStop())
        {
            worker.detach();
            return std::nullopt;
        }

    auto result = std::move (shared->result);
    guard.unlock();
    worker.join();
    return result;
}
