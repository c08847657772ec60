// Measures what 48 -> 44.1 kHz conversion to 24 bits does to a signal:
// THD+N of a 1 kHz sine, aliasing of a 20 Hz - 24 kHz sweep, passband
// flatness up to 20 kHz, and the DC offset of 16-bit output.
//
//   QualityBench [folder for the temporary files]

#include "AudioFormats.h"
#include "ConvertToWav.h"

namespace
{
constexpr double inputRate = 48000.0, outputRate = 44100.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

struct Converter
{
    Converter (const juce::File& folderToUse) : folder (folderToUse) { registerAudioFormats (formats); }

    /** Writes `samples` as a 48 kHz mono WAV (32-bit float, so the input
            adds no quantisation of its own), converts it and reads it back. */
    std::vector<double> convert (const std::vector<float>& samples, int bits, float rate = (float) outputRate)
    {
        const auto input = folder.getChildFile ("quality-in.wav");
        const auto output = folder.getChildFile ("quality-out.wav");
        input.deleteFile();
        output.deleteFile();

        {
            juce::WavAudioFormat wav;
            auto stream = input.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), inputRate, 1, 32, {}, 0));
            stream.release();
            const float* channels[] = { samples.data() };
            writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        }

        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), rate, bits, 1);
        std::vector<double> converted;

        if (result.wasWritten())
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
            std::vector<int> ints ((size_t) reader->lengthInSamples);
            int* destination[] = { ints.data() };
            reader->read (destination, 1, 0, (int) ints.size(), false);

            for (auto value : ints)
                converted.push_back ((double) (value >> (32 - bits)) / std::ldexp (1.0, bits - 1));
        }

        input.deleteFile();
        output.deleteFile();
        return converted;
    }

    juce::File folder;
    juce::AudioFormatManager formats;
};

std::vector<float> sine (double frequency, double amplitude, int numFrames)
{
    std::vector<float> samples ((size_t) numFrames);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (amplitude * std::sin (twoPi * frequency * (double) i / inputRate));

    return samples;
}

/** Least-squares fit of a sine of known frequency (and DC) over
        [begin, end); returns its amplitude and the RMS of what is left. */
std::pair<double, double> fitSine (const std::vector<double>& x, size_t begin, size_t end, double frequency, double rate)
{
    // Solve the 3x3 normal equations for a*sin + b*cos + c.
    double m[3][3] {}, v[3] {};

    for (auto i = begin; i < end; ++i)
    {
        const double basis[3] = { std::sin (twoPi * frequency * (double) i / rate), std::cos (twoPi * frequency * (double) i / rate), 1.0 };

        for (int r = 0; r < 3; ++r)
        {
            v[r] += basis[r] * x[i];

            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }

    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r)
        {
            const auto f = m[r][p] / m[p][p];

            for (int c = 0; c < 3; ++c)
                m[r][c] -= f * m[p][c];

            v[r] -= f * v[p];
        }

    double k[3];

    for (int r = 2; r >= 0; --r)
    {
        k[r] = v[r];

        for (int c = r + 1; c < 3; ++c)
            k[r] -= m[r][c] * k[c];

        k[r] /= m[r][r];
    }

    double residual = 0;

    for (auto i = begin; i < end; ++i)
    {
        const auto fitted = k[0] * std::sin (twoPi * frequency * (double) i / rate) + k[1] * std::cos (twoPi * frequency * (double) i / rate) + k[2];
        residual += (x[i] - fitted) * (x[i] - fitted);
    }

    return { std::hypot (k[0], k[1]), std::sqrt (residual / (double) (end - begin)) };
}

double toDb (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

int main (int argc, char** argv)
{
    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getSpecialLocation (juce::File::tempDirectory);
    folder.createDirectory();
    Converter converter (folder);

    // THD+N of a 1 kHz sine at -1 dBFS: everything but the fitted sine,
    // relative to the sine, over the middle of five seconds.
    {
        const auto amplitude = juce::Decibels::decibelsToGain (-1.0);
        const auto out = converter.convert (sine (1000.0, amplitude, 5 * 48000), 24);
        const auto [level, residual] = fitSine (out, out.size() / 5, out.size() * 4 / 5, 1000.0, outputRate);
        std::printf ("THD+N, 1 kHz at -1 dBFS, 48 -> 44.1 kHz, 24 bit:  %7.1f dB  (target <= -130)\n", toDb (residual / (level / std::sqrt (2.0))));
    }

    // Aliasing: a linear sweep from 20 Hz to 24 kHz over 20 s. While the
    // sweep is above the new Nyquist frequency (plus a margin for the
    // filter's transition) the output should hold nothing but noise.
    {
        constexpr double f0 = 20.0, f1 = 24000.0, duration = 20.0, amplitude = 0.5;
        std::vector<float> sweep ((size_t) (duration * inputRate));

        for (size_t i = 0; i < sweep.size(); ++i)
        {
            const auto t = (double) i / inputRate;
            sweep[i] = (float) (amplitude * std::sin (twoPi * (f0 * t + (f1 - f0) * t * t / (2.0 * duration))));
        }

        const auto out = converter.convert (sweep, 24);
        const auto timeAt = [&] (double f)
        { return (f - f0) / (f1 - f0) * duration; };
        const auto begin = (size_t) (timeAt (22300.0) * outputRate), end = (size_t) (timeAt (23900.0) * outputRate);
        double sum = 0;

        for (auto i = begin; i < end; ++i)
            sum += out[i] * out[i];

        const auto rms = std::sqrt (sum / (double) (end - begin));
        const auto reference = amplitude / std::sqrt (2.0);

        // Rounding to 24 bits hides anything below half a step.
        if (rms == 0.0)
            std::printf ("Aliasing of a 20 Hz - 24 kHz sweep (22.3 - 23.9 kHz part): below %.1f dB, every sample is zero  (target <= -130)\n", toDb (std::ldexp (1.0, -24) / reference));
        else
            std::printf ("Aliasing of a 20 Hz - 24 kHz sweep (22.3 - 23.9 kHz part): %7.1f dB  (target <= -130)\n", toDb (rms / reference));
    }

    // Passband: the level of single sines after conversion.
    {
        double worst = 0;
        std::printf ("Passband (dB):");

        for (double f : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 19000.0, 20000.0 })
        {
            const auto out = converter.convert (sine (f, 0.5, 2 * 48000), 24);
            const auto deviation = toDb (fitSine (out, out.size() / 5, out.size() * 4 / 5, f, outputRate).first / 0.5);
            worst = std::max (worst, std::abs (deviation));
            std::printf ("  %g Hz %+.4f", f, deviation);
        }

        std::printf ("\nPassband flatness to 20 kHz: %.4f dB  (target <= 0.1)\n", worst);
    }

    // DC of 16-bit output: silence, a level between two steps, a quiet sine.
    {
        const auto meanError = [] (const std::vector<double>& out, double expected)
        {
            double sum = 0;
            const auto begin = out.size() / 5, end = out.size() * 4 / 5;

            for (auto i = begin; i < end; ++i)
                sum += out[i];

            return (sum / (double) (end - begin) - expected) * 32768.0;
        };

        const auto between = 1000.3 / 32768.0;
        const auto silence = converter.convert (std::vector<float> (5 * 48000, 0.0f), 16);
        const auto level = converter.convert (std::vector<float> (5 * 48000, (float) between), 16);
        const auto quiet = converter.convert (sine (1000.0, 0.001, 5 * 48000), 16);
        std::printf ("16-bit DC offset (in steps): silence %+.4f, 1000.3 steps %+.4f, -60 dBFS sine %+.4f\n",
                     meanError (silence, 0.0),
                     meanError (level, between),
                     meanError (quiet, 0.0));
    }

    return 0;
}
