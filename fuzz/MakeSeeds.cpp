// Writes small valid files of each format JUCE writes, as seeds for the fuzz
// targets: <folder>/<extension>/<name>, each preceded by the settings byte
// the targets read first, once for every choice of settings.
//   fuzz_make_seeds <folder>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Every encoded file is written this many times, led by the byte 0, 1 or 2, so raising it
// multiplies the seeds and changes nothing else in them.
constexpr int numSettingsChoices = 3;

// Returns the finished file as bytes in memory. An empty block means the format gave no writer for
// this mix of rate, channels, bits and quality; main() stops on it.
juce::MemoryBlock encode (juce::AudioFormat& format, double rate, int channels, int bits, int quality, int frames)
{
    // The inner scope matters: destroying the writer completes the file and its stream, which then
    // trims the block to the bytes really written. Returned from inside the scope, the block could
    // be unfinished or too long.
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned) channels, bits, {}, quality));

        if (writer == nullptr)
            return {};

        // A chirp, so that every block holds something different.
        juce::AudioBuffer<float> buffer (channels, frames);

        // The phase grows with the square of i, by about 0.001 * i radians a sample, so near frame
        // 300 it moves 0.3 radians a step. Adding ch shifts each channel by one radian, so the two
        // sides of a stereo file differ. The product is worked out in double from the left, so i *
        // i is never an int.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.0005 * i * i + ch));

        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return bytes;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_make_seeds <folder>\n");
        return 2;
    }

    struct Seed
    {
        const char* extension;
        double rate;
        int channels, bits, quality, frames;
    };

    const Seed seeds[] = {
        { "wav", 44100, 1, 16, 0, 300 },
        { "wav", 48000, 2, 24, 0, 200 },
        { "wav", 8000, 2, 8, 0, 100 },
        { "wav", 96000, 1, 32, 0, 300 },
        { "aiff", 44100, 2, 16, 0, 300 },
        { "aiff", 22050, 1, 8, 0, 100 },
        { "aiff", 48000, 1, 24, 0, 200 },
        { "flac", 44100, 2, 16, 0, 300 },
        { "flac", 48000, 1, 24, 5, 600 },
        { "ogg", 44100, 2, 16, 2, 600 },
        { "ogg", 22050, 1, 16, 0, 300 },
    };

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // Holds plain pointers to the four locals above, which must outlive it. Each extension in the
    // seeds table needs a key here, as at() throws on a missing one.
    const std::map<juce::String, juce::AudioFormat*> formats { { "wav", &wav }, { "aiff", &aiff }, { "flac", &flac }, { "ogg", &ogg } };
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    for (const auto& seed : seeds)
    {
        const auto bytes = encode (*formats.at (seed.extension), seed.rate, seed.channels, seed.bits, seed.quality, seed.frames);

        if (bytes.isEmpty())
        {
            std::fprintf (stderr, "cannot encode a %s seed\n", seed.extension);
            return 1;
        }

        const auto subfolder = folder.getChildFile (seed.extension);
        subfolder.createDirectory();

        for (int choice = 0; choice < numSettingsChoices; ++choice)
        {
            juce::MemoryOutputStream seedBytes;
            seedBytes.writeByte ((char) choice);
            seedBytes.write (bytes.getData(), bytes.getSize());

            // The name leaves out quality and frames, so two rows differing only in those would
            // overwrite each other. The first row with choice 2 gives wav/44100_1ch_16bit_2.wav.
            const auto name = juce::String::formatted ("%d_%dch_%dbit_%d.%s", (int) seed.rate, seed.channels, seed.bits, choice, seed.extension);

            if (! subfolder.getChildFile (name).replaceWithData (seedBytes.getData(), seedBytes.getDataSize()))
                return 1;
        }
    }

    return 0;
}
