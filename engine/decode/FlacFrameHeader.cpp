/*
 * Checks and decodes the header of a FLAC frame from raw bytes, cheapest tests first: fixed bits
 * and reserved codes, then the coded number, then the optional fields the codes announce, and last
 * the CRC-8 over everything before it. The position moves past each field in turn, so none can be
 * skipped without misplacing the CRC. Fields are written along the way, so after a false return
 * the header may be partly overwritten.
 */
#include "FlacFrameHeader.h"

#include <array>

namespace
{
// CRC-8, polynomial 0x07, most significant bit first, starting at 0.
const auto crc8Table = []
{
    std::array<std::uint8_t, 256> table {};

    for (unsigned b = 0; b < 256; ++b)
    {
        unsigned crc = b;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1;

        table[b] = (std::uint8_t) crc;
    }

    return table;
}();

std::uint32_t getBlockSize (unsigned code)
{
    if (code == 1)
        return 192;

    if (code >= 2 && code <= 5)
        return 576u << (code - 2);

    if (code >= 8)
        return 256u << (code - 8);

    return 0; // 0 is reserved; 6 and 7 say it follows the number
}
} // namespace

bool FlacFrameHeader::parse (const std::uint8_t* data, std::size_t size, FlacFrameHeader& header) noexcept
{
    // Sync code, a reserved 0 bit, the blocking strategy; then the codes.
    if (size < 6 || data[0] != 0xff || (data[1] & 0xfe) != 0xf8)
        return false;

    const unsigned blockCode = data[2] >> 4, rateCode = data[2] & 0x0f;
    const unsigned channelCode = data[3] >> 4, sizeCode = (data[3] >> 1) & 0x07;

    if (blockCode == 0 || rateCode == 0x0f || channelCode > 10 || sizeCode == 3 || (data[3] & 1) != 0)
        return false;

    header.variableBlockSize = (data[1] & 1) != 0;

    // The number, coded as UTF-8 is (extended to 36 bits): a frame's number
    // takes at most six bytes, a sample's seven.
    std::size_t pos = 4;
    const unsigned lead = data[pos++];
    std::size_t more = 0;
    std::uint64_t number = 0;

    if (lead < 0x80)
        number = lead;
    else if (lead >= 0xc0 && lead < 0xfe)
    {
        // Counts the one bits after the top one, which is how many bytes follow: 0xc4 0x80 gives
        // one, and 4 << 6 makes 256.
        while ((lead << (more + 1)) & 0x80)
            ++more;

        number = lead & (0x3fu >> more);
    }
    else if (lead == 0xfe)
        more = 6;
    else
        return false;

    // Five further bytes hold at most 31 bits of frame number, six hold 36 bits of sample number.
    if (more > (header.variableBlockSize ? 6u : 5u) || size < pos + more)
        return false;

    for (std::size_t k = 0; k < more; ++k)
    {
        const unsigned next = data[pos++];

        if ((next & 0xc0) != 0x80)
            return false;

        number = (number << 6) | (next & 0x3f);
    }

    header.number = number;
    header.blockSize = getBlockSize (blockCode);

    if (blockCode == 6 || blockCode == 7)
    {
        const std::size_t bytes = blockCode == 6 ? 1 : 2;

        if (size < pos + bytes)
            return false;

        // Stored less one, so 0xffff means 65536, which needs more than 16 bits.
        header.blockSize = 1u + (bytes == 1 ? data[pos] : (std::uint32_t) ((data[pos] << 8) | data[pos + 1]));
        pos += bytes;
    }

    // The rate itself isn't kept, but its bytes count towards the CRC.
    if (rateCode >= 12)
        pos += rateCode == 12 ? 1 : 2;

    if (size < pos + 1)
        return false;

    std::uint8_t crc = 0;

    for (std::size_t k = 0; k < pos; ++k)
        crc = crc8Table[crc ^ data[k]];

    if (crc != data[pos])
        return false;

    header.length = pos + 1;
    return true;
}

bool FlacFrameHeader::isFollowedBy (const FlacFrameHeader& next) const noexcept
{
    if (next.variableBlockSize != variableBlockSize)
        return false;

    return next.number == number + (variableBlockSize ? blockSize : 1);
}

std::uint64_t FlacFrameHeader::getFirstSample (std::uint32_t fixedBlockSize) const noexcept
{
    // The caller gives the block size because a shorter last frame's own would misplace it: frame
    // 10 at 4096 starts at 40960.
    return variableBlockSize ? number : number * fixedBlockSize;
}
