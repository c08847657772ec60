#pragma once

#include <atomic>

/** Ctrl+C (SIGINT) and SIGTERM, caught: the first sets the flag it was
    given (a worker's stop request, which abandons the files in flight) and
    remembers the signal, so that the program can print what became of them
    and exit as shells expect (128 + the signal's number).

    install() on the main thread before any work; the rest from anywhere. */
class InterruptFlag
{
public:
    /** Catches both signals; each sets `flag`. */
    static void install (std::atomic<bool>& flag);

    /** Stops setting the flag (its owner is going); signals are still
        noted. */
    static void detach() noexcept;

    /** The signal caught, or 0. */
    static int signalNumber() noexcept;

    /** 130 for SIGINT, 143 for SIGTERM, 0 when none came. */
    static int exitStatus() noexcept;
};
