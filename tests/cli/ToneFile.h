#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Writes a 1 kHz tone at half scale, 48 kHz stereo 16-bit, `seconds` long,
    as a WAV file (its folder made), for the command line to convert. */
inline juce::File writeTone (const juce::File& file, double seconds)
{
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000, 2, 16, {}, 0));
    const auto frames = (int) (seconds * 48000);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
