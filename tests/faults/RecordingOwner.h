#pragma once

#include "AudioFormats.h"
#include "BatchOwner.h"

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

    void setProgress (int done, int, double fraction) override
    {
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

    std::function<void (int, double)> onProgress;

private:
    juce::AudioFormatManager formats;
    mutable std::mutex lock;
    juce::StringArray lines;
    std::vector<int> states;
};
