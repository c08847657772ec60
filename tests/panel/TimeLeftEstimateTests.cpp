#include "MainContentComponent.h"
#include "TimeLeftEstimate.h"

#include <gtest/gtest.h>

namespace
{
/** Feeds an estimate a batch ticking every 100 ms, whose work goes at
    `speedAt (seconds)` (fraction per second), and calls `check` with the
    figure shown and the true time left at each tick. */
template <typename Speed, typename Check>
void runBatch (Speed speedAt, Check check)
{
    TimeLeftEstimate estimate;

    // The true end first, to know the true time left at each tick.
    int endTick = 0;
    for (double f = 0.0; f < 1.0; ++endTick)
        f += speedAt (endTick / 10.0) * 0.1;

    double fraction = 0.0;
    for (int tick = 1; fraction < 1.0; ++tick)
    {
        fraction = std::min (1.0, fraction + speedAt ((tick - 1) / 10.0) * 0.1);
        estimate.add (tick / 10.0, fraction);
        check (tick / 10.0, estimate.secondsLeft(), (endTick - tick) / 10.0);
    }
}
} // namespace

TEST (TimeLeftEstimate, FollowsTheBatchWithoutSwinging)
{
    struct Case
    {
        const char* name;
        double (*speed) (double seconds);
    };

    const Case cases[] = {
        { "steady, 100 s", [] (double)
          { return 0.01; } },
        // A slow start: files opening, the disk waking.
        { "a slow first 4 s, then steady", [] (double t)
          { return t < 4.0 ? 0.004 : 0.01; } },
        // Several files in flight, each finishing in a burst.
        { "in bursts", [] (double t)
          { return std::fmod (t, 2.0) < 0.5 ? 0.03 : 0.003; } },
    };

    for (const auto& c : cases)
    {
        std::optional<double> previous;

        runBatch (c.speed, [&] (double t, std::optional<double> shown, double trueLeft)
                  {
                      if (t < TimeLeftEstimate::minimumSeconds - 1e-9)
                      {
                          EXPECT_FALSE (shown.has_value()) << c.name << " at " << t;
                          return;
                      }

                      ASSERT_TRUE (shown.has_value()) << c.name << " at " << t;

                      // Never off by half or double while there is a minute
                      // or more to go, and close once the batch is under way.
                      if (trueLeft >= 60.0)
                      {
                          const auto tolerance = t < 15.0 ? 2.0 : 1.25;
                          EXPECT_GT (*shown, trueLeft / tolerance) << c.name << " at " << t;
                          EXPECT_LT (*shown, trueLeft * tolerance) << c.name << " at " << t;
                      }

                      // From one tick to the next it moves by little more
                      // than the tick.
                      if (previous.has_value())
                          EXPECT_LT (std::abs (*shown - *previous), 0.1 + 0.05 * *previous) << c.name << " at " << t;

                      previous = shown; });

        ASSERT_TRUE (previous.has_value());
        EXPECT_EQ (*previous, 0.0) << c.name;
    }
}

TEST (TimeLeftEstimate, ResetStartsOver)
{
    TimeLeftEstimate estimate;
    for (double t = 0.1; t < 10.0; t += 0.1)
        estimate.add (t, t / 100.0);
    ASSERT_TRUE (estimate.secondsLeft().has_value());

    estimate.reset();
    EXPECT_FALSE (estimate.secondsLeft().has_value());
    estimate.add (0.1, 0.5);
    EXPECT_FALSE (estimate.secondsLeft().has_value());
}

TEST (ProgressText, NamesTheCountTheShareTheTimeAndTheFilesInFlight)
{
    struct Case
    {
        int done, total;
        double work;
        std::optional<double> left;
        juce::StringArray inFlight;
        const char* expected;
    };

    const Case cases[] = {
        // One long file still shows that it moves.
        { 0, 1, 0.374, std::nullopt, { "long take.flac" }, "converting 0 / 1 (37%): long take.flac" },
        { 0, 1, 0.5, 3 * 3600.0 + 0.2, { "long.flac" }, "converting 0 / 1 (50%), 3:00:01 left: long.flac" },
        { 3, 120, 0.02, 125.0, { "x.wav" }, "converting 3 / 120 (2%), 2:05 left: x.wav" },
        { 0, 5, 0.0, std::nullopt, {}, "converting 0 / 5 (0%)" },
        // Ten finished behind a long one: the long one is named, and how many more are in flight.
        { 10, 13, 0.4, std::nullopt, { "long.flac", "k.wav", "l.wav" }, "converting 10 / 13 (40%): long.flac +2" },
        // Done: no time and no file.
        { 5, 5, 1.0, 0.0, { "a.wav" }, "converting 5 / 5 (100%)" },
        // Before the worker's first report: it is still walking the folders.
        { 0, -1, 0.0, std::nullopt, {}, "looking for the files in the folders" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BatchSession::describeProgress (c.done, c.total, c.work, c.left, c.inFlight), juce::String (c.expected));
}
