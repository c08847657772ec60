#include "EntryWalk.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
/** What the walking thread and the one waiting share; the last of them to
    let go frees it. */
struct Shared
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    InputPaths::StartEntries entries;
};

std::atomic<int> walksUnderWay { 0 };
} // namespace

bool EntryWalk::anyUnderWay() noexcept
{
    return walksUnderWay.load() > 0;
}

std::optional<InputPaths::StartEntries> EntryWalk::run (Walk walk, const std::function<bool()>& shouldStop)
{
    auto shared = std::make_shared<Shared>();
    auto task = std::make_shared<Walk> (std::move (walk));

    ++walksUnderWay;

    try
    {
        std::thread ([shared, task]() mutable
                     {
                         auto entries = (*task)();
                         {
                             const std::lock_guard<std::mutex> guard (shared->lock);
                             shared->entries = std::move (entries);
                             shared->done = true;
                             shared->finished.notify_all();
                         }

                         // Nothing of the walk may outlive the count.
                         task.reset();
                         shared.reset();
                         --walksUnderWay; })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the walk runs here, as it would have anyway.
        --walksUnderWay;
        return (*task)();
    }

    std::unique_lock<std::mutex> guard (shared->lock);

    // The stop flag is no condition this wait could be woken by: it is
    // looked at a few times a second.
    while (! shared->finished.wait_for (guard, std::chrono::milliseconds (50), [&shared]
                                        { return shared->done; }))
        if (shouldStop())
            return std::nullopt;

    return std::move (shared->entries);
}
