#pragma once

/** Lets the caller of convertToWav stop it and follow its progress.
    Both functions are called on the converting thread, between blocks, so
    they must be cheap and must not block. */
class ConversionObserver
{
public:
    virtual ~ConversionObserver() = default;

    /** Polled between blocks; true abandons the file at once. */
    virtual bool shouldStop() const = 0;

    /** The fraction of the output written so far, 0 to 1. */
    virtual void conversionProgress (double fractionDone) { (void) fractionDone; }
};
