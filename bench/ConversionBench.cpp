// Times convertToWav on a 10-minute 48 kHz 24-bit stereo signal stored as
// WAV, FLAC and Ogg Vorbis, next to decoding alone, and reports peak memory.
//
//   ConversionBench <folder> [wav|flac|ogg ...]
//
// The inputs are made in <folder> on the first run and reused after that.
// Lines starting with "RESULT" are read by compare.sh.

#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "FlacBlockDecoder.h"
#include "ParallelChunkDecoder.h"
#include "ReaderBlockDecoder.h"
#include "VorbisBlockDecoder.h"

#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int seconds = 600;

/** Repeating 10-second linear sweeps from 20 Hz to 24 kHz, in opposite
        directions left and right, over white noise 20 dB down. */
class TestSignal
{
public:
    void fill (juce::AudioBuffer<float>& buffer, int numFrames)
    {
        constexpr double period = 10.0, f0 = 20.0, f1 = 24000.0;

        for (int i = 0; i < numFrames; ++i, ++position)
        {
            const auto t = std::fmod ((double) position / sampleRate, period);
            const auto phase = juce::MathConstants<double>::twoPi * (f0 * t + (f1 - f0) * t * t / (2.0 * period));
            const auto phaseDown = juce::MathConstants<double>::twoPi * (f1 * t - (f1 - f0) * t * t / (2.0 * period));
            buffer.setSample (0, i, (float) (0.4 * std::sin (phase) + 0.04 * (random.nextFloat() * 2.0f - 1.0f)));
            buffer.setSample (1, i, (float) (0.4 * std::sin (phaseDown) + 0.04 * (random.nextFloat() * 2.0f - 1.0f)));
        }
    }

private:
    juce::int64 position = 0;
    juce::Random random { 42 };
};

bool makeInput (juce::AudioFormat& format, const juce::File& file, int qualityIndex)
{
    if (file.existsAsFile())
        return true;

    const auto partial = file.getSiblingFile (file.getFileName() + ".making");
    partial.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (auto stream = partial.createOutputStream())
    {
        writer.reset (format.createWriterFor (stream.get(), sampleRate, 2, 24, {}, qualityIndex));

        if (writer != nullptr)
            stream.release();
    }

    if (writer == nullptr)
        return false;

    TestSignal signal;
    juce::AudioBuffer<float> block (2, 48000);

    for (int s = 0; s < seconds; ++s)
    {
        signal.fill (block, 48000);

        if (! writer->writeFromAudioSampleBuffer (block, 0, 48000))
            return false;
    }

    writer.reset();
    return partial.moveFileTo (file);
}

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

/** Decodes the first two channels of the whole file on one thread; Ogg
        Vorbis also on three, in chunks, as the converter does. */
double timeDecoding (juce::AudioFormatManager& formats, const juce::File& file, bool inParallel = false)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<BlockDecoder> decoder;
    const auto extension = file.getFileExtension();

    if (inParallel)
    {
        std::vector<std::unique_ptr<BlockDecoder>> decoders;

        for (int i = 0; i < 3; ++i)
        {
            auto vorbis = std::make_unique<VorbisBlockDecoder> (file.createInputStream(), 2);
            vorbis->open();
            decoders.push_back (std::move (vorbis));
        }

        decoder = std::make_unique<ParallelChunkDecoder> (std::move (decoders), 2, 65536, 2048);
    }
    else if (extension == ".flac")
    {
        auto flac = std::make_unique<FlacBlockDecoder> (file.createInputStream(), 2);
        flac->open (0);
        decoder = std::move (flac);
    }
    else if (extension == ".ogg")
    {
        auto vorbis = std::make_unique<VorbisBlockDecoder> (file.createInputStream(), 2);
        vorbis->open();
        decoder = std::move (vorbis);
    }
    else
    {
        decoder = std::make_unique<ReaderBlockDecoder> (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)), 2);
    }

    juce::AudioBuffer<float> block (2, 4096);
    juce::int64 total = 0;

    while (auto n = decoder->read (block.getArrayOfWritePointers(), 4096))
    {
        if (n < 0)
            return -1.0;

        total += n;

        if (total >= decoder->getLengthInFrames())
            break;
    }

    return secondsSince (start);
}

/** User plus system time of all threads of the process, in seconds. */
double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto toSeconds = [] (const timeval& t)
    { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return toSeconds (usage.ru_utime) + toSeconds (usage.ru_stime);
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
        std::printf ("usage: %s <folder> [wav|flac|ogg ...]\n", argv[0]);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::StringArray kinds;

    for (int i = 2; i < argc; ++i)
        kinds.add (argv[i]);

    if (kinds.isEmpty())
        kinds = { "wav", "flac", "ogg" };

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Target
    {
        const char* name;
        float rate;
        int channels;
    };

    const Target targets[] = { { "44k1-16-mono", 44100.0f, 1 }, { "22k05-16-stereo", 22050.0f, 2 } };

    std::printf ("10-minute 48 kHz 24-bit stereo input; times in seconds (wall clock)\n");

    for (const auto& kind : kinds)
    {
        auto& format = kind == "flac" ? (juce::AudioFormat&) flac : kind == "ogg" ? (juce::AudioFormat&) ogg
                                                                                  : (juce::AudioFormat&) wav;
        const auto input = folder.getChildFile ("signal." + kind);

        // Ogg at its default quality (about 160 kbps); FLAC at its default level.
        if (! makeInput (format, input, kind == "ogg" ? 4 : (kind == "flac" ? 5 : 0)))
        {
            std::printf ("cannot make %s\n", input.getFullPathName().toRawUTF8());
            return 1;
        }

        timeDecoding (formats, input); // warm the file cache
        const auto decodeTime = timeDecoding (formats, input);
        std::printf ("%-5s decode only            %7.3f\n", kind.toRawUTF8(), decodeTime);
        std::printf ("RESULT %s decode %.4f\n", kind.toRawUTF8(), decodeTime);

        if (kind == "ogg")
            std::printf ("%-5s decode on 3 threads     %7.3f\n", kind.toRawUTF8(), timeDecoding (formats, input, true));

        for (const auto& target : targets)
        {
            const auto output = folder.getChildFile (juce::String ("ours-") + target.name + "-" + kind + ".wav");
            output.deleteFile();

            const auto startCpu = cpuSeconds();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), target.rate, 16, target.channels);
            const auto elapsed = secondsSince (start);
            const auto cpu = cpuSeconds() - startCpu;

            std::printf ("%-5s -> %-16s  %7.3f  (%.2fx decoding, %.3f s CPU)%s\n",
                         kind.toRawUTF8(),
                         target.name,
                         elapsed,
                         elapsed / decodeTime,
                         cpu,
                         result.wasWritten() ? "" : "  FAILED");
            std::printf ("RESULT %s %s %.4f\n", kind.toRawUTF8(), target.name, elapsed);
            output.deleteFile();
        }
    }

    std::printf ("peak RSS %.1f MiB\n", peakMemoryKiB() / 1024.0);
    return 0;
}
