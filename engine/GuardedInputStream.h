#pragma once

#include <juce_core/juce_core.h>

/** Passes reads through to another stream and notices when that stream
    delivers less than it held when this was made: a file that someone cut
    short while it was being read. JUCE's WAV, AIFF and MP3 readers fill such
    a gap with silence and report success; the decoder asks lostData().

    The length stays the one found at the start, so a reader sees the same
    file size throughout, even if the file is deleted meanwhile. */
class GuardedInputStream : public juce::InputStream
{
public:
    explicit GuardedInputStream (std::unique_ptr<juce::InputStream> sourceToRead);

    /** True once a read came back short of the data that was there. */
    bool lostData() const noexcept { return shortRead; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    const juce::int64 length;
    bool shortRead = false;

    JUCE_DECLARE_NON_COPYABLE (GuardedInputStream)
};
