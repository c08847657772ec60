// A conversion stuck in a read that no stop flag reaches (a network share
// that stopped answering) must not hold up the end of a stopped batch.
#include "BatchRun.h"
#include "LogLine.h"
#include "RecordingOwner.h"
#include "TemporaryFolder.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

TEST (BatchRun, AStopLeavesAConversionStuckInAReadBehind)
{
    TemporaryFolder folder;
    RecordingOwner owner;
    std::atomic<bool> stop { false };

    // The first file's read returns only when the test lets it, whatever
    // the stop flag says.
    std::promise<void> stuck, release;
    auto released = release.get_future().share();
    std::atomic<int> converted { 0 };
    const auto convert = [&stuck, released, &converted] (juce::AudioFormatManager&, const FilePath&, const FilePath&, ConversionObserver&)
    {
        ++converted;
        stuck.set_value();
        released.wait();
        return ConversionResult { {}, ConversionOutcome::written, 1000 };
    };

    const juce::StringArray inputs { folder.getChildFile ("stuck.wav").getFullPathName(), folder.getChildFile ("next.wav").getFullPathName() };
    const auto batch = std::make_shared<BatchRun> (
        inputs, juce::StringArray(), BatchRun::Settings { 22050, 16, 1 }, owner, [&stop]
        { return stop.load(); },
        convert);

    std::thread stopper ([&]
                         {
                             stuck.get_future().wait();
                             stop = true; });
    batch->run (1);
    stopper.join();

    const auto lines = owner.getLines();
    EXPECT_EQ (lines, (juce::StringArray { inputs[0] + "    stopped, nothing written", inputs[1] + "    not started: stopped" }));
    EXPECT_EQ (owner.getTally().statusText(), "stopped");
    EXPECT_TRUE (BatchRun::anyThreadsLeft());

    // When the read returns at last, its outcome is no news to anyone.
    release.set_value();

    for (int i = 0; i < 2000 && BatchRun::anyThreadsLeft(); ++i)
        juce::Thread::sleep (5);

    EXPECT_FALSE (BatchRun::anyThreadsLeft());
    EXPECT_EQ (owner.getLines(), lines);
    EXPECT_EQ (converted, 1);
}
