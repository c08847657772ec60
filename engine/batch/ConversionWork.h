#pragma once

#include "FilePath.h"

/** Roughly how long a file takes to convert, from its size and the kind
    its name gives, in units of what a byte of PCM WAV takes: a byte of a
    compressed stream holds more audio and costs more to decode. Only the
    order in which a batch starts its files goes by it, so a file whose bit
    rate is far from those measured costs no more than a worse order.

    Pure: callable from any thread. */
class ConversionWork
{
public:
    /** The work of `bytes` of the file at `path`. */
    static double of (const FilePath& path, double bytes);

    /** What one of its bytes weighs against one of a WAV's. */
    static double perByte (const FilePath& path);
};
