#include "TimeLeftEstimate.h"

#include <algorithm>
#include <cmath>

void TimeLeftEstimate::reset()
{
    samples.clear();
    shown.reset();
    lastSeconds = 0.0;
}

void TimeLeftEstimate::add (double secondsElapsed, double fractionDone)
{
    const auto fraction = std::clamp (fractionDone, 0.0, 1.0);

    if (secondsElapsed >= warmUpSeconds)
        samples.push_back ({ secondsElapsed, fraction });

    // The window is the later half of the batch so far, up to its longest:
    // the speed of a minute ago says little of the next one. One sample at
    // or before its start is kept, so it spans all of it.
    const auto window = std::clamp (secondsElapsed / 2.0, minimumSeconds - warmUpSeconds, windowSeconds);
    while (samples.size() > 2 && samples[1].seconds <= secondsElapsed - window)
        samples.pop_front();

    const auto step = secondsElapsed - lastSeconds;
    lastSeconds = secondsElapsed;

    if (fraction >= 1.0)
    {
        shown = 0.0;
        return;
    }

    if (secondsElapsed < minimumSeconds || fraction < minimumFraction || samples.empty())
        return;

    // The speed over the window; until the window has filled, over as much
    // of it as there is.
    const auto& oldest = samples.front();
    const auto span = secondsElapsed - oldest.seconds;
    const auto progressed = fraction - oldest.fraction;
    const auto speed = span > 0.0 && progressed > 0.0 ? progressed / span : fraction / secondsElapsed;

    if (speed <= 0.0)
        return;

    const auto estimate = (1.0 - fraction) / speed;

    if (! shown.has_value())
    {
        shown = estimate;
        return;
    }

    // Count down for the time that passed, then move part of the way to the
    // new estimate.
    const auto counted = std::max (0.0, *shown - std::max (0.0, step));
    const auto follow = 1.0 - std::exp (-std::max (0.0, step) / followSeconds);
    shown = counted + (estimate - counted) * follow;
}
