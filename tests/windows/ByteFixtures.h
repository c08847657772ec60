#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Files of the formats that nothing on the build machine writes (DSD and
    tracker modules), written here byte by byte: like the files made at build
    time, one second of a 1 kHz sine that decodes at 1/8 of full scale. */
class ByteFixtures
{
public:
    /** The file for this extension (lower case), or nothing if it is not
        one of the formats written here. */
    static std::vector<uint8_t> make (const std::string& extension);

    // DSD64, mono, from a second-order sigma-delta modulator.
    static std::vector<uint8_t> dsf();
    static std::vector<uint8_t> dff();

    // A looped 16-bit (8-bit in MOD) sine sample played for 64 rows at one
    // tick a row and 178 BPM, and a tenth of a second more as libopenmpt
    // lets the last row ring: one second.
    static std::vector<uint8_t> mod();
    static std::vector<uint8_t> xm();
    static std::vector<uint8_t> it();
    static std::vector<uint8_t> s3m();
};
