#include "FlacFrameCrc.h"

#include <array>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define SONDREL_CRC_CLMUL 1
#include <immintrin.h>
#else
#define SONDREL_CRC_CLMUL 0
#endif

namespace
{
constexpr unsigned polynomial = 0x8005; // x^16 + x^15 + x^2 + 1, without the x^16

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
                crc = (crc & 0x8000) != 0 ? (crc << 1) ^ polynomial : crc << 1;

            t[0][b] = (std::uint16_t) crc;
        }

        for (size_t k = 1; k < t.size(); ++k)
            for (unsigned b = 0; b < 256; ++b)
                t[k][b] = (std::uint16_t) ((t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 8]);
    }

    std::array<std::array<std::uint16_t, 256>, 8> t;
};

const Tables tables;

#if SONDREL_CRC_CLMUL
/** x^n modulo the polynomial. */
std::uint64_t powerOfX (int n)
{
    unsigned remainder = 1;

    for (int i = 0; i < n; ++i)
        remainder = (remainder & 0x8000) != 0 ? ((remainder << 1) ^ polynomial) & 0xffff : remainder << 1;

    return remainder;
}

/** Multiplying a 128-bit block by x^d means multiplying its two halves by
    x^(d + 64) and x^d, each of which is a 16-bit remainder: the products
    fit in 128 bits again. */
struct Fold
{
    explicit Fold (int distance) : high (powerOfX (distance + 64)), low (powerOfX (distance)) {}
    std::uint64_t high, low;
};

const Fold foldBy128 (128), foldBy512 (512);

__attribute__ ((target ("pclmul,ssse3"))) inline __m128i fold (__m128i block, __m128i constants)
{
    return _mm_xor_si128 (_mm_clmulepi64_si128 (block, constants, 0x11), _mm_clmulepi64_si128 (block, constants, 0x00));
}

/** 16 bytes as a polynomial: the first byte's top bit is x^127. */
__attribute__ ((target ("pclmul,ssse3"))) inline __m128i load (const std::uint8_t* data, __m128i reverse)
{
    return _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (data)), reverse);
}
#endif
} // namespace

std::uint16_t FlacFrameCrc::computeByTables (const std::uint8_t* data, std::size_t size, std::uint16_t crc) noexcept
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

bool FlacFrameCrc::canMultiply() noexcept
{
#if SONDREL_CRC_CLMUL
    static const bool can = __builtin_cpu_supports ("pclmul") && __builtin_cpu_supports ("ssse3");
    return can;
#else
    return false;
#endif
}

#if SONDREL_CRC_CLMUL
__attribute__ ((target ("pclmul,ssse3")))
#endif
std::uint16_t
    FlacFrameCrc::computeByMultiplication (const std::uint8_t* data, std::size_t size, std::uint16_t crc) noexcept
{
#if SONDREL_CRC_CLMUL
    if (size < 128)
        return computeByTables (data, size, crc);

    // Four blocks of 16 bytes, each carried 64 bytes on at every step:
    // each stays congruent, modulo the polynomial, to the message so far
    // that it stands for. The register continued from goes into the first
    // two bytes, as in the table method.
    const auto reverse = _mm_set_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto by512 = _mm_set_epi64x ((long long) foldBy512.high, (long long) foldBy512.low);
    const auto by128 = _mm_set_epi64x ((long long) foldBy128.high, (long long) foldBy128.low);

    __m128i a0 = _mm_xor_si128 (load (data, reverse), _mm_set_epi64x ((long long) ((std::uint64_t) crc << 48), 0));
    __m128i a1 = load (data + 16, reverse);
    __m128i a2 = load (data + 32, reverse);
    __m128i a3 = load (data + 48, reverse);
    data += 64;
    size -= 64;

    for (; size >= 64; data += 64, size -= 64)
    {
        a0 = _mm_xor_si128 (fold (a0, by512), load (data, reverse));
        a1 = _mm_xor_si128 (fold (a1, by512), load (data + 16, reverse));
        a2 = _mm_xor_si128 (fold (a2, by512), load (data + 32, reverse));
        a3 = _mm_xor_si128 (fold (a3, by512), load (data + 48, reverse));
    }

    auto a = _mm_xor_si128 (fold (a0, by128), a1);
    a = _mm_xor_si128 (fold (a, by128), a2);
    a = _mm_xor_si128 (fold (a, by128), a3);

    for (; size >= 16; data += 16, size -= 16)
        a = _mm_xor_si128 (fold (a, by128), load (data, reverse));

    // What is left is short: the 16 bytes that stand for everything so far,
    // then the rest, by table.
    alignas (16) std::uint8_t folded[16];
    _mm_store_si128 (reinterpret_cast<__m128i*> (folded), _mm_shuffle_epi8 (a, reverse));
    return computeByTables (data, size, computeByTables (folded, sizeof (folded)));
#else
    return computeByTables (data, size, crc);
#endif
}

std::uint16_t FlacFrameCrc::compute (const std::uint8_t* data, std::size_t size, std::uint16_t crc) noexcept
{
    return canMultiply() ? computeByMultiplication (data, size, crc) : computeByTables (data, size, crc);
}
