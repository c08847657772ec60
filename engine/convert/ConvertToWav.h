#pragma once

#include "ConversionObserver.h"
#include "ConversionResult.h"
#include "FilePath.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** Converts one audio file into a PCM WAV file with the given sample rate,
    bit depth (8, 16 or 24) and channel count (1 or 2).

    Called on the batch worker's thread; blocks until the file is done, the
    observer asks to stop, or something fails. Every input is read through
    the decoding front end (FfmpegDecoder) as what its content is, whatever
    its name, if that is a container of InputFormatTable; `formatManager`
    is kept for callers and not read.

    The output is written to a temporary file in the output's folder and
    renamed to `outputPath` only when complete, never replacing anything:
    a file that exists at `outputPath` is never touched, and no partial or
    temporary file is left behind on any path.

    An input already in the target form is left alone (alreadyInTargetForm),
    unless the observer asks for it to be copied: then it is copied byte for
    byte to `outputPath` the same way (copiedInTargetForm).

    Both paths are bytes: a name need not be text. */
ConversionResult convertToWav (juce::AudioFormatManager& formatManager,
                               const FilePath& inputPath,
                               const FilePath& outputPath,
                               float sampleRate,
                               int bitsPerSample,
                               int numChannels,
                               ConversionObserver* observer = nullptr);

/** As above, for paths that are text. */
ConversionResult convertToWav (juce::AudioFormatManager& formatManager,
                               const juce::String& inputPath,
                               const juce::String& outputPath,
                               float sampleRate,
                               int bitsPerSample,
                               int numChannels,
                               ConversionObserver* observer = nullptr);

/** Frames written for an input of `inputLength` frames:
    floor (inputLength * outputRate / inputRate), exact for whole rates. */
juce::int64 computeOutputFrames (juce::int64 inputLength, double inputRate, double outputRate);

/** The input rates converted (others get sampleRateOutOfRange). Real
    recordings go down to a few thousand Hz (speech at 4000 Hz, data
    decimated to 2000 Hz), while a header's 1 or 8 Hz would turn a few
    kilobytes into gigabytes; above, 6144 kHz is eight times the fastest
    converters (768 kHz). */
constexpr double lowestInputRate = 1000.0, highestInputRate = 6144000.0;

/** For tests: the shortest stream (in frames) that is decoded in pieces on
    several threads where its format allows, and the frames each thread
    hands on at a time (a piece is about half as many). */
void setDecodingInPieces (int minFrames, int framesPerChunk);
