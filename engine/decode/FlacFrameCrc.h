#pragma once

#include <cstddef>
#include <cstdint>

/** The CRC-16 that ends every FLAC frame (polynomial 0x8005, most
    significant bit first, starting at 0): over a whole frame, CRC included,
    it comes out 0.

    FFmpeg's own check of it (AV_EF_CRCCHECK) goes a byte or four at a time
    and costs a fifth of the decoding; this one takes eight bytes a step. */
struct FlacFrameCrc
{
    static std::uint16_t compute (const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0) noexcept;
};
