#pragma once

#include <deque>
#include <optional>

/** The time a batch has left, from how far it is at each tick of the
    window. The speed is taken over the last stretch of the batch rather
    than from its start, so a slow start (files opening, the disk waking)
    does not weigh for ever, and the figure shown counts down between ticks
    and moves towards each new estimate gradually instead of jumping to it.

    No widgets, no threads: the panel's timer feeds it. */
class TimeLeftEstimate
{
public:
    /** Notes that `fractionDone` (0 to 1) of the work was done
        `secondsElapsed` after the batch began. Times must not go back. */
    void add (double secondsElapsed, double fractionDone);

    /** The seconds left, once there is enough behind the batch to tell. */
    std::optional<double> secondsLeft() const noexcept { return shown; }

    void reset();

    /** The first seconds of a batch (files opening, the disk waking) are
        left out of the speed. */
    static constexpr double warmUpSeconds = 2.0;

    /** No figure before this much of the batch, nor before this much work. */
    static constexpr double minimumSeconds = 5.0;
    static constexpr double minimumFraction = 0.005;

    /** The longest stretch of the batch the speed is measured over. */
    static constexpr double windowSeconds = 20.0;

    /** How quickly the figure shown follows a new estimate: it covers
        about two thirds of the way in this many seconds. */
    static constexpr double followSeconds = 4.0;

private:
    struct Sample
    {
        double seconds, fraction;
    };

    std::deque<Sample> samples;
    std::optional<double> shown;
    double lastSeconds = 0.0;
};
