#pragma once

#include <cstddef>
#include <cstdint>

/** The CRC-16 that ends every FLAC frame (polynomial 0x8005, most
    significant bit first, starting at 0): over a whole frame, CRC included,
    it comes out 0.

    FFmpeg's own check of it (AV_EF_CRCCHECK) goes a byte or four at a time
    and costs a fifth of the decoding. This one folds 64 bytes a step with
    carry-less multiplication where the processor has it (every x86-64 of
    the last dozen years), and otherwise looks up eight bytes a step. */
struct FlacFrameCrc
{
    static std::uint16_t compute (const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0) noexcept;

    /** The two ways on their own, for the tests; byMultiplication is
        false where the processor cannot. */
    static std::uint16_t computeByTables (const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0) noexcept;
    static bool canMultiply() noexcept;
    static std::uint16_t computeByMultiplication (const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0) noexcept;
};
