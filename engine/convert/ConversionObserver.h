#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>
#include <thread>

/** Lets the caller of convertToWav stop it, follow its progress and say
    how many threads it may use. Every function is called on the converting
    thread, between blocks, so they must be cheap and must not block. */
class ConversionObserver
{
public:
    virtual ~ConversionObserver() = default;

    /** Polled between blocks; true abandons the file at once. */
    virtual bool shouldStop() const = 0;

    /** The fraction of the output written so far, 0 to 1. */
    virtual void conversionProgress (double fractionDone) { (void) fractionDone; }

    /** How many more threads the conversion may keep busy than the one
        converting, for decoding a long stream in pieces: the cores that
        other conversions in flight do not fill. Asked once per file. */
    virtual int getSpareThreads() const { return (int) std::thread::hardware_concurrency() - 1; }

    /** Called once the conversion knows it will write an output, before it
        creates anything, with the folder the output goes in: a caller that
        puts outputs into folders of its own makes the folder here, so that
        a file that fails its checks leaves no empty folder. False: the
        folder could not be made, and the conversion ends there. */
    virtual bool prepareOutputFolder (const FilePath& folder)
    {
        (void) folder;
        return true;
    }

    /** True when the outputs go into a folder the user chose: an input
        already in the target form is then copied to its output as it is,
        so that the folder holds every input's output. False: it is left
        where it is, and nothing is written. */
    virtual bool copiesInTargetForm() const { return false; }
};
