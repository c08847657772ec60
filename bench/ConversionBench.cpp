// Times convertToWav on a 10-minute (SONDREL_BENCH_SECONDS) 48 kHz 24-bit
// stereo signal stored as
// WAV, FLAC, Ogg Vorbis, MP3 (LAME V2) and M4A (AAC), next to decoding
// alone, and reports peak memory. The WAV is written here; the others are
// encoded from it by the ffmpeg command.
//
//   ConversionBench <folder> [wav|flac|ogg|mp3|m4a|alac|wv ...]
//
// The inputs are made in <folder> on the first run and reused after that.
// Lines starting with "RESULT" are read by compare.sh.

#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "FfmpegDecoder.h"

#include <climits>
#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 48000.0;
int seconds = 600; // SONDREL_BENCH_SECONDS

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

/** Decodes (and mixes to two channels) the whole file on this thread. */
double timeDecoding (const juce::File& file)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    FfmpegDecoder decoder (file, *InputFormatTable::findForFileName (file.getFileName()));

    if (decoder.open() != FfmpegDecoder::Status::ok)
        return -1.0;

    juce::AudioBuffer<float> block (2, 4096);

    while (auto n = decoder.read (block.getArrayOfWritePointers(), 4096))
        if (n < 0)
            return -1.0;

    return secondsSince (start);
}

/** Encodes the WAV signal with the ffmpeg command, once. */
bool encodeInput (const juce::File& wav, const juce::File& file, const juce::StringArray& options)
{
    if (file.existsAsFile())
        return true;

    const auto partial = file.getSiblingFile ("making-" + file.getFileName());
    juce::StringArray command { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav.getFullPathName() };
    command.addArray (options);
    command.add (partial.getFullPathName());

    juce::ChildProcess process;

    if (! process.start (command, 0))
        return false;

    process.waitForProcessToFinish (-1);
    return process.getExitCode() == 0 && partial.moveFileTo (file);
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
        std::printf ("usage: %s <folder> [wav|f32|flac|ogg ...]\n", argv[0]);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::StringArray kinds;

    for (int i = 2; i < argc; ++i)
        kinds.add (argv[i]);

    if (kinds.isEmpty())
        kinds = { "wav", "flac", "ogg", "mp3", "m4a" };

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    // SONDREL_PIECES=off: never in pieces; =on: in pieces however short.
    if (const auto* pieces = std::getenv ("SONDREL_PIECES"); pieces != nullptr)
        setDecodingInPieces (juce::String (pieces) == "on" ? 1 : INT_MAX, 1 << 17);

    if (const auto* length = std::getenv ("SONDREL_BENCH_SECONDS"); length != nullptr)
        seconds = juce::jmax (1, juce::String (length).getIntValue());

    juce::WavAudioFormat wav;
    const auto wavSignal = folder.getChildFile ("signal.wav");

    if (! makeInput (wav, wavSignal, 0))
    {
        std::printf ("cannot make %s\n", wavSignal.getFullPathName().toRawUTF8());
        return 1;
    }

    struct Target
    {
        const char* name;
        float rate;
        int channels;
    };

    const Target targets[] = { { "44k1-16-mono", 44100.0f, 1 }, { "22k05-16-stereo", 22050.0f, 2 } };

    std::printf ("%d-second 48 kHz 24-bit stereo input; times in seconds (wall clock)\n", seconds);

    for (const auto& kind : kinds)
    {
        // ALAC in an M4A, and WavPack, decode on FFmpeg's frame threads.
        // f32: the signal as a 32-bit float WAV.
        const auto input = folder.getChildFile (kind == "alac"  ? juce::String ("signal-alac.m4a")
                                                : kind == "f32" ? juce::String ("signal-f32.wav")
                                                                : "signal." + kind);

        // FLAC at its default level, Vorbis and AAC at their defaults, MP3 as LAME V2.
        const juce::StringArray options = kind == "flac"   ? juce::StringArray { "-c:a", "flac" }
                                          : kind == "ogg"  ? juce::StringArray { "-c:a", "libvorbis" }
                                          : kind == "mp3"  ? juce::StringArray { "-c:a", "libmp3lame", "-q:a", "2" }
                                          : kind == "m4a"  ? juce::StringArray { "-c:a", "aac" }
                                          : kind == "alac" ? juce::StringArray { "-c:a", "alac" }
                                          : kind == "wv"   ? juce::StringArray { "-c:a", "wavpack" }
                                          : kind == "f32"  ? juce::StringArray { "-c:a", "pcm_f32le" }
                                                           : juce::StringArray();

        if (kind != "wav" && ! encodeInput (wavSignal, input, options))
        {
            std::printf ("cannot make %s (is ffmpeg installed?)\n", input.getFullPathName().toRawUTF8());
            return 1;
        }

        timeDecoding (input); // warm the file cache
        const auto decodeTime = timeDecoding (input);
        std::printf ("%-5s decode only            %7.3f\n", kind.toRawUTF8(), decodeTime);
        std::printf ("RESULT %s decode %.4f\n", kind.toRawUTF8(), decodeTime);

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
