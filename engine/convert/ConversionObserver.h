#pragma once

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
};
