#include "FlacFrameCrc.h"

#include <array>

namespace
{
/** tables[k][b]: what byte b contributes to the register when k more bytes
    follow it. */
struct Tables
{
    Tables()
    {
        for (unsigned b = 0; b < 256; ++b)
        {
            unsigned crc = b << 8;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1;

            t[0][b] = (std::uint16_t) crc;
        }

        for (size_t k = 1; k < t.size(); ++k)
            for (unsigned b = 0; b < 256; ++b)
                t[k][b] = (std::uint16_t) ((t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 8]);
    }

    std::array<std::array<std::uint16_t, 256>, 8> t;
};

const Tables tables;
} // namespace

std::uint16_t FlacFrameCrc::compute (const std::uint8_t* data, std::size_t size, std::uint16_t crc) noexcept
{
    const auto& t = tables.t;

    // The register is the next two bytes' worth of remainder: folding it
    // into them lets eight bytes be looked up independently.
    for (; size >= 8; data += 8, size -= 8)
    {
        const auto b0 = (unsigned) (data[0] ^ (crc >> 8));
        const auto b1 = (unsigned) (data[1] ^ (crc & 0xff));
        crc = (std::uint16_t) (t[7][b0] ^ t[6][b1] ^ t[5][data[2]] ^ t[4][data[3]]
                               ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    }

    for (; size > 0; ++data, --size)
        crc = (std::uint16_t) ((crc << 8) ^ t[0][(crc >> 8) ^ *data]);

    return crc;
}
