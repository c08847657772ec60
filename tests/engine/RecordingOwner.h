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

    void appendLog (const juce::String& line, LogLine::Kind kind) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        lines.add (line);
        kinds.push_back (kind);
    }

    void entryEnded (const EntryReport& report) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        ended.push_back (report);
    }

    void setRunState (int state) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        states.push_back (state);
    }

    // The batch's last line is its summary: kept apart from the entries'.
    void setTally (const BatchTally& batchTally) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        tally = batchTally;
        tallies++;

        if (! lines.isEmpty())
        {
            summary = lines[lines.size() - 1];
            lines.remove (lines.size() - 1);
        }
    }

    void setWorkDone (double fraction) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        workDone.push_back (fraction);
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

    /** The kinds of every line, the summary's included. */
    std::vector<LogLine::Kind> getKinds() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return kinds;
    }

    BatchTally getTally() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return tally;
    }

    juce::String getSummary() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return summary;
    }

    int getTallyCount() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return tallies;
    }

    std::vector<double> getWorkDone() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return workDone;
    }

    /** The entries as entryEnded told of them, in the order it did. */
    std::vector<EntryReport> getEnded() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return ended;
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
    std::vector<LogLine::Kind> kinds;
    std::vector<int> states;
    std::vector<EntryReport> ended;
    BatchTally tally;
    juce::String summary;
    int tallies = 0;
    std::vector<double> workDone;
};
