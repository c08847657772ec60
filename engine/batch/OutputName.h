#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>

/** The name of an output: the input's path without its extension, followed
    by `_RATE_BITS_CHANNELS.wav`, next to the input or under a chosen output
    folder. The worker names its outputs with it and
    the panel tells our outputs from inputs with it, so the two can never
    disagree about what a name of ours looks like.

    Pure functions: callable from any thread. */
class OutputName
{
public:
    /** "_RATE_BITS_CHANNELS.wav" for the given settings. */
    static juce::String makeSuffix (int rate, int bits, int channels);

    /** The input's full path without its extension, followed by `suffix`.
        The extension is only looked for in the file name. */
    static juce::String makePath (const juce::String& inputPath, const juce::String& suffix);

    /** Where an input's output goes. With no `outputFolder`, next to the
        input (as above). Otherwise in `outputFolder`: an input inside
        `baseFolder` under its sub-folders relative to it (a base of /music
        puts /music/Album/CD1/a.flac at OUT/Album/CD1/a_...wav), any other
        input straight in it, and so does one whose path below the base
        holds a "..": no output is ever put outside the output folder. The
        name is the same either way. */
    static juce::String makePath (const juce::String& inputPath,
                                  const juce::String& suffix,
                                  const juce::String& outputFolder,
                                  const juce::String& baseFolder);

    /** As above for paths of any bytes: the name keeps its bytes, only the
        extension gives way to the suffix. */
    static FilePath makePath (const FilePath& inputPath,
                              const juce::String& suffix,
                              const FilePath& outputFolder,
                              const FilePath& baseFolder);

    /** True for a file name that ends in what makeSuffix() gives for a rate,
        bits and channels of the given values, in any case; the stem before
        it may be empty (an input named ".flac" gives "_44100_16_1.wav"). */
    static bool isOutputName (const juce::String& fileName,
                              const juce::Array<int>& rates,
                              const juce::Array<int>& bits,
                              const juce::Array<int>& channels);
};
