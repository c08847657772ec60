// An input written over while it converts (another file copied into it)
// is refused whole or in pieces, leaving nothing behind; one renamed over
// its path is another file, and the one being read is converted whole.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
constexpr int rate = 44100;
constexpr int inputSeconds = 60;

/** Runs `change` once, on the converting thread, when a quarter of the
    output is written: the decoders are then part-way through the file. */
class ChangingObserver : public ConversionObserver
{
public:
    ChangingObserver (int spare, std::function<void()> changeToMake)
        : spareThreads (spare), change (std::move (changeToMake))
    {
    }

    bool shouldStop() const override { return false; }
    int getSpareThreads() const override { return spareThreads; }

    void conversionProgress (double fraction) override
    {
        if (fraction >= 0.25 && ! changed && change)
        {
            changed = true;
            change();
        }
    }

    const int spareThreads;
    std::function<void()> change;
    bool changed = false;
};

/** Copies `from` into `to` as `cp` does: the same file, truncated and
    written again. */
void copyInPlace (const juce::File& from, const juce::File& to)
{
    const auto bytes = TestSignals::loadBytes (from);
    juce::FileOutputStream out (to);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (0));
    ASSERT_TRUE (out.truncate().wasOk());
    ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
    out.flush();
}

class ChangedInputTest : public testing::Test
{
protected:
    ChangedInputTest() { registerAudioFormats (formats); }

    juce::File makeFlac (const juce::String& name, int seconds, double frequency)
    {
        const auto file = folder.getChildFile (name);
        juce::FlacAudioFormat flac;
        EXPECT_TRUE (TestSignals::write (flac, file, TestSignals::sine (2, seconds * rate, frequency, rate, 0.5f), rate, 16));
        return file;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (ChangedInputTest, WrittenOverWhileReadIsRefusedAndLeavesNothing)
{
    struct Case
    {
        const char* name;
        int spareThreads; // 0: decoded whole; else in pieces
        bool renamedOver; // else written over in place
        int otherSeconds; // of the file that takes its place
    };

    const Case cases[] = {
        { "whole, shorter", 0, false, inputSeconds / 2 },
        { "pieces, shorter", 3, false, inputSeconds / 2 },
        { "whole, longer", 0, false, inputSeconds * 3 / 2 },
        { "pieces, longer", 3, false, inputSeconds * 3 / 2 },
#if ! JUCE_WINDOWS
        // The decoders read the file held open, which is whole.
        { "whole, renamed over", 0, true, inputSeconds / 2 },
        { "pieces, renamed over", 3, true, inputSeconds / 2 },
#endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = makeFlac ("song.flac", inputSeconds, 1000.0);
        const auto other = makeFlac ("other.flac", c.otherSeconds, 440.0);
        const auto output = folder.getChildFile ("song.wav");

        ChangingObserver observer (c.spareThreads, [&]
                                   {
                                       if (c.renamedOver)
                                           EXPECT_TRUE (other.moveFileTo (input));
                                       else
                                           copyInPlace (other, input); });

        // Converted to 48 kHz, so that the output is never the input.
        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 48000.0f, 16, 2, &observer);
        EXPECT_TRUE (observer.changed);

        if (c.renamedOver)
        {
            EXPECT_EQ (result.outcome, ConversionOutcome::written);
            const auto contents = TestSignals::read (output);
            EXPECT_EQ (contents.length, (juce::int64) inputSeconds * 48000);

            // The first file's tone to its end, none of the second's.
            const auto* samples = contents.floats.getReadPointer (0) + contents.length - 48000;
            EXPECT_NEAR (TestSignals::amplitudeAt (samples, 12000, 1000.0, 48000.0) / 0.5, 1.0, 0.1);
            EXPECT_LT (TestSignals::amplitudeAt (samples, 12000, 440.0, 48000.0), 0.05);
        }
        else
        {
            EXPECT_EQ (result.outcome, ConversionOutcome::inputChanged);
            EXPECT_EQ (result.file, juce::File());

            // No output, and no temporary file of it.
            EXPECT_EQ (folder.listNames(), juce::StringArray ({ "other.flac", "song.flac" }));
        }

        folder.get().deleteRecursively();
        folder.get().createDirectory();
    }
}
