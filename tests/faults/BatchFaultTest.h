#pragma once

#include "FolderSnapshot.h"
#include "HID_Write_Thread.h"
#include "OutputName.h"
#include "RecordingOwner.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>

/** Runs the batch worker on files in a fresh folder, as the panel would,
    with 22050 Hz, 16 bits, mono as the target unless a test changes it. */
class BatchFaultTest : public ::testing::Test
{
protected:
    BatchFaultTest()
    {
        worker.owner = &owner;
        setTarget (22050, 16, 1);
    }

    void setTarget (int rate, int bits, int channels)
    {
        worker.sampleRate = rate;
        worker.bitsPerSample = bits;
        worker.numChannels = channels;
    }

    /** Runs one batch on this thread. */
    void run (const juce::StringArray& entries)
    {
        worker.inputFiles.addArray (entries);
        worker.runBatch();
    }

    juce::String outputPathFor (const juce::String& input) const
    {
        return OutputName::makePath (input, OutputName::makeSuffix (worker.sampleRate, worker.bitsPerSample, worker.numChannels));
    }

    /** The log line the worker must write for an entry that failed: no
        arrow, since there is no output to point at. */
    juce::String failedLine (const juce::String& input, const char* reason) const
    {
        return input + "    " + reason;
    }

    /** The line for an entry whose output name was taken: it points at
        the file that is there. */
    juce::String existsLine (const juce::String& input) const
    {
        return input + "    =>    " + outputPathFor (input) + "    exists not convert";
    }

    juce::String writtenLine (const juce::String& input) const
    {
        return input + "    =>    " + outputPathFor (input);
    }

    /** Stereo noise, 16 bits: it compresses badly, so every format's file is
        long enough to be cut into. */
    static juce::File writeNoise (juce::AudioFormat& format, const juce::File& file, double seconds, double rate = 48000.0)
    {
        file.getParentDirectory().createDirectory();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, format.getQualityOptions().isEmpty() ? 0 : 4));

        if (writer == nullptr)
            return {};

        const auto frames = (int) (rate * seconds);
        juce::AudioBuffer<float> buffer (2, frames);
        juce::Random random (42);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));

        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    static juce::File writeWav (const juce::File& file, double seconds, double rate = 48000.0)
    {
        juce::WavAudioFormat wav;
        return writeNoise (wav, file, seconds, rate);
    }

    /** Hidden temporary files of the converter anywhere under a folder. */
    static juce::StringArray findTemporaries (const juce::File& root)
    {
        juce::StringArray found;

        for (const auto& entry : juce::RangedDirectoryIterator (root, true, ".*.part", juce::File::findFiles, juce::File::FollowSymlinks::no))
            found.add (entry.getFile().getFullPathName());

        return found;
    }

    /** The frames a written output holds, or -1 if it cannot be read. */
    juce::int64 lengthOf (const juce::String& path)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (owner.getFormatManager().createReaderFor (juce::File (path)));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    HID_Write_Thread worker;
    RecordingOwner owner;
    TemporaryFolder folder;
};
