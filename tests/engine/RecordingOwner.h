#pragma once

#include "AudioFormats.h"
#include "BatchOwner.h"

#include <atomic>
#include <functional>
#include <mutex>

/** Records what the batch worker reports, as the panel would, and lets a
    test act from inside a conversion through onProgress (called on the
    worker's thread with the entry's index and fraction done). */
class RecordingOwner : public BatchOwner
{
public:
    RecordingOwner() { registerAudioFormats (formats); }

    juce::AudioFormatManager& getFormatManager() override { return formats; }

    void appendLog (const juce::String& line) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        lines.add (line);
    }

    void setRunState (int state) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        states.push_back (state);
    }

    void setProgress (int done, int total, double fraction) override
    {
        lastTotal = total;

        if (onProgress)
            onProgress (done, fraction);
    }

    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return lines;
    }

    std::vector<int> getStates() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return states;
    }

    /** Makes the worker wait inside the first file that shows progress
        until it is asked to stop, signalling midFile as it starts waiting:
        a stop then lands mid-file however fast this machine converts. */
    void holdMidFileUntilStopped (const juce::Thread& worker)
    {
        onProgress = [this, &worker] (int, double fraction)
        {
            if (fraction <= 0.0)
                return;

            midFile.signal();
            for (int waited = 0; ! worker.threadShouldExit() && waited < 10000; waited += 5)
                juce::Thread::sleep (5);
        };
    }

    std::function<void (int, double)> onProgress;
    juce::WaitableEvent midFile;
    std::atomic<int> lastTotal { -1 }; // the worker's threads call setProgress at once

private:
    juce::AudioFormatManager formats;
    mutable std::mutex lock;
    juce::StringArray lines;
    std::vector<int> states;
};
