// Times whole batches through the worker, as the window runs them:
//  - 300 clips of 3 s (48 kHz, 24-bit stereo; half FLAC, half WAV) to
//    44.1 kHz/16/mono, several files at a time (the default) and one at a
//    time, with and without the flush to the disk before each name;
//  - 100,000 entries that all fail at once (missing files).
// Prints the per-clip cost and the peak memory. Lines starting with "RESULT"
// are read by compare-batch.sh, which times sox on the same clips.
//
//   BatchBench <folder>
//   BatchBench long <file>...   one batch of the given files, as the window
//                               runs it
//
// The clips are made in <folder>/clips on the first run and reused.
// SONDREL_PIECES=off turns decoding in pieces off.

#include "BatchOwner.h"
#include "ConvertToWav.h"
#include "HID_Write_Thread.h"
#include "TemporaryOutput.h"

#include <atomic>
#include <climits>
#include <sys/resource.h>

namespace
{
constexpr int numClips = 300;
constexpr double clipRate = 48000.0, clipSeconds = 3.0;

class CountingOwner : public BatchOwner
{
public:
    juce::AudioFormatManager& getFormatManager() override { return formats; }
    void appendLog (const juce::String& line, LogLine::Kind) override
    {
        ++lines;
        if (std::getenv ("SONDREL_BENCH_LOG") != nullptr)
            std::printf ("%s\n", line.toRawUTF8());
        if (line.endsWith (".wav") && ! line.contains ("    not "))
            ++written;
    }
    void setRunState (int) override {}

    juce::AudioFormatManager formats;
    std::atomic<int> lines { 0 }, written { 0 };
};

juce::StringArray makeClips (const juce::File& folder)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::StringArray paths;
    juce::Random random (7);

    for (int i = 0; i < numClips; ++i)
    {
        const auto isFlac = i % 2 == 0;
        const auto file = folder.getChildFile ("clip" + juce::String (i).paddedLeft ('0', 3) + (isFlac ? ".flac" : ".wav"));
        paths.add (file.getFullPathName());

        if (file.existsAsFile())
            continue;

        const auto frames = (int) (clipRate * clipSeconds);
        juce::AudioBuffer<float> buffer (2, frames);
        const auto frequency = 100.0 + 37.0 * i;

        for (int n = 0; n < frames; ++n)
        {
            const auto tone = 0.4 * std::sin (juce::MathConstants<double>::twoPi * frequency * n / clipRate);
            buffer.setSample (0, n, (float) (tone + 0.02 * (random.nextFloat() - 0.5f)));
            buffer.setSample (1, n, (float) (0.8 * tone + 0.02 * (random.nextFloat() - 0.5f)));
        }

        juce::AudioFormat& format = isFlac ? (juce::AudioFormat&) flac : (juce::AudioFormat&) wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), clipRate, 2, 24, {}, isFlac ? 5 : 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return paths;
}

void removeOutputs (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*_44100_16_1.wav"))
        entry.getFile().deleteFile();
}

/** `failures`: the entries not written; `lines`: every log line, the
    summary included. */
double runBatch (const juce::StringArray& entries, int filesAtOnce, int& failures, int& lines)
{
    CountingOwner owner;
    HID_Write_Thread worker;
    worker.owner = &owner;
    worker.sampleRate = 44100;
    worker.bitsPerSample = 16;
    worker.numChannels = 1;
    worker.filesAtOnce = filesAtOnce;
    worker.inputFiles = entries;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    worker.runBatch();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    failures = entries.size() - owner.written;
    lines = owner.lines;
    return seconds;
}

long peakMemoryKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf ("usage: BatchBench <folder> | BatchBench long <file>...\n");
        return 2;
    }

    if (const auto* pieces = std::getenv ("SONDREL_PIECES"); pieces != nullptr && juce::String (pieces) == "off")
        setDecodingInPieces (INT_MAX, 1 << 17);

    if (juce::String (argv[1]) == "long")
    {
        juce::StringArray files;

        for (int i = 2; i < argc; ++i)
            files.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]).getFullPathName());

        for (const auto& file : files)
            juce::File (file).getSiblingFile (juce::File (file).getFileNameWithoutExtension() + "_44100_16_1.wav").deleteFile();

        int failures = 0, lines = 0;
        const auto seconds = runBatch (files, 0, failures, lines);

        for (const auto& file : files)
            juce::File (file).getSiblingFile (juce::File (file).getFileNameWithoutExtension() + "_44100_16_1.wav").deleteFile();

        std::printf ("RESULT long %.4f %d\n", seconds, failures);
        std::printf ("peak memory %.1f MiB\n", peakMemoryKiB() / 1024.0);
        return failures == 0 ? 0 : 1;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto clipFolder = folder.getChildFile ("clips");
    const auto clips = makeClips (clipFolder);

    struct Mode
    {
        const char* name;
        int filesAtOnce;
        bool sync;
    };

    const Mode modes[] = { { "clips", 0, true }, { "clips-one-at-a-time", 1, true }, { "clips-no-sync", 0, false }, { "clips-one-at-a-time-no-sync", 1, false } };

    for (const auto& mode : modes)
    {
        TemporaryOutput::setSyncBeforeCommit (mode.sync);
        double best = 1.0e9;

        for (int run = 0; run < 3; ++run)
        {
            removeOutputs (clipFolder);
            int failures = 0, lines = 0;
            best = juce::jmin (best, runBatch (clips, mode.filesAtOnce, failures, lines));

            if (failures != 0)
                std::printf ("%s: %d clips failed\n", mode.name, failures);
        }

        std::printf ("%-28s %7.3f s, %5.2f ms per clip\n", mode.name, best, best * 1000.0 / numClips);
        std::printf ("RESULT %s %.4f\n", mode.name, best);
    }

    removeOutputs (clipFolder);
    TemporaryOutput::setSyncBeforeCommit (true);
    std::printf ("peak memory after the clips %.1f MiB\n", peakMemoryKiB() / 1024.0);

    juce::StringArray missing;
    for (int i = 0; i < 100000; ++i)
        missing.add (folder.getChildFile ("gone").getChildFile ("missing " + juce::String (i) + ".flac").getFullPathName());

    int failures = 0, lines = 0;
    const auto missingSeconds = runBatch (missing, 0, failures, lines);
    std::printf ("%-28s %7.3f s (%d lines)\n", "100000 missing entries", missingSeconds, lines);
    std::printf ("RESULT missing %.4f\n", missingSeconds);
    std::printf ("peak memory %.1f MiB\n", peakMemoryKiB() / 1024.0);
    return 0;
}
