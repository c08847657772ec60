// Writes a 16-bit WAV file of a 440 Hz sine for the window tests:
//   make_test_wav <path> <seconds> <sample rate> <channels>
#include <juce_audio_formats/juce_audio_formats.h>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: make_test_wav <path> <seconds> <rate> <channels>\n");
        return 2;
    }

    // A relative path is taken from the working directory; an absolute one is used as it is.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto seconds = std::atof (argv[2]);
    const auto rate = std::atof (argv[3]);
    const auto channels = std::atoi (argv[4]);

    juce::WavAudioFormat wav;
    // The writer takes over the released stream and deletes it when it goes.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) channels, 16, {}, 0));
    if (writer == nullptr)
        return 1;

    const auto total = (juce::int64) (seconds * rate);
    juce::AudioBuffer<float> block (channels, 8192);
    for (juce::int64 start = 0; start < total; start += block.getNumSamples())
    {
        // The last block is usually short: 48000 frames make five blocks of 8192 and one of 7040.
        const auto n = (int) std::min<juce::int64> (block.getNumSamples(), total - start);
        for (int i = 0; i < n; ++i)
        {
            // The phase comes from the frame's position in the whole file, so the sine runs on
            // without a jump between blocks. Its peak is half of full scale.
            const auto value = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) (start + i) / rate);
            for (int ch = 0; ch < channels; ++ch)
                block.setSample (ch, i, value);
        }

        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return 1;
    }

    return 0;
}
