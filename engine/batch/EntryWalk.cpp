/*
 * Hands a walk to runUnlessStopped together with one program-wide atomic counter, which
 * anyUnderWay() can read from any thread.
 */
#include "EntryWalk.h"

#include "StoppableTask.h"

#include <atomic>

namespace
{
std::atomic<int> walksUnderWay { 0 };
} // namespace

bool EntryWalk::anyUnderWay() noexcept
{
    return walksUnderWay.load() > 0;
}

std::optional<InputPaths::StartEntries> EntryWalk::run (Walk walk, const std::function<bool()>& shouldStop)
{
    return runUnlessStopped (std::move (walk), shouldStop, walksUnderWay);
}
