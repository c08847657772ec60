#pragma once

#include <cstddef>
#include <cstdint>

/** The header that starts every FLAC frame: a sync code, the block size,
    rate, channels and sample size codes, the frame's number (or its first
    sample's), and a CRC-8 over it all.

    Only what finding and ordering frames needs is kept; the decoder reads
    the rest again. Any reserved value, or a CRC-8 that does not hold, and
    it is not a header. */
struct FlacFrameHeader
{
    /** The longest a header can be, in bytes. */
    static constexpr std::size_t maxLength = 16;

    bool variableBlockSize = false;
    std::uint64_t number = 0; // the frame's number, or with variable block sizes its first sample's
    std::uint32_t blockSize = 0;
    std::size_t length = 0; // bytes, CRC-8 included

    /** Reads the header that starts at data, of which size bytes are there.
        False if those bytes are not a whole, valid header. */
    static bool parse (const std::uint8_t* data, std::size_t size, FlacFrameHeader& header) noexcept;

    /** True when `next` is the header of the frame that comes right after
        this one in the same stream. */
    bool isFollowedBy (const FlacFrameHeader& next) const noexcept;

    /** The stream position of the frame's first sample. A stream of fixed
        block size numbers its frames, each (but the last) fixedBlockSize
        long. */
    std::uint64_t getFirstSample (std::uint32_t fixedBlockSize) const noexcept;
};
