#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#define sondrel_read _read
#else
#include <poll.h>
#include <unistd.h>
#define sondrel_read ::read
#endif

namespace
{
// Room for reading beside the longest unfinished record kept.
constexpr size_t readSize = 64 * 1024;

constexpr unsigned int replacementCharacter = 0xfffd;
} // namespace

LineReader::LineReader (int fileDescriptor, char recordSeparator, size_t longestRecord)
    : fd (fileDescriptor), separator (recordSeparator), longest (longestRecord), buffer (longestRecord + readSize)
{
}

bool LineReader::isReadable() const
{
#if defined(_WIN32)
    // Console and pipe input cannot be polled alike here: read, as if it
    // had arrived.
    return true;
#else
    pollfd poller { fd, POLLIN, 0 };
    return ::poll (&poller, 1, 0) != 0; // data, the end, an error: a read tells
#endif
}

bool LineReader::lookAtStart()
{
    if (encoding != Encoding::unknown)
        return true;

    const auto* bytes = reinterpret_cast<const unsigned char*> (buffer.data() + start);
    const auto have = end - start;
    const auto begins = [bytes, have] (std::initializer_list<unsigned char> mark)
    { return std::equal (mark.begin(), mark.begin() + (std::ptrdiff_t) std::min (have, mark.size()), bytes); };

    for (const auto littleEndian : { true, false })
    {
        if (have >= 2 && begins (littleEndian ? std::initializer_list<unsigned char> { 0xff, 0xfe } : std::initializer_list<unsigned char> { 0xfe, 0xff }))
        {
            // What came with the mark was UTF-16 too: decode it in place of
            // the bytes.
            encoding = littleEndian ? Encoding::utf16LittleEndian : Encoding::utf16BigEndian;
            const std::vector<unsigned char> rest (bytes + 2, bytes + have);
            start = end = scanned = 0;
            appendUtf16 (rest.data(), rest.size());

            if (atEnd)
                appendUtf16 (nullptr, 0);

            return true;
        }
    }

    if (have >= 3 && begins ({ 0xef, 0xbb, 0xbf }))
    {
        start += 3;
        scanned = start;
        encoding = Encoding::bytes;
        return true;
    }

    // Too few bytes yet to tell a mark from a path.
    if (! atEnd && have < 3 && (begins ({ 0xef, 0xbb, 0xbf }) || begins ({ 0xff, 0xfe }) || begins ({ 0xfe, 0xff })))
        return false;

    encoding = Encoding::bytes;
    return true;
}

bool LineReader::give (std::string& record, size_t length)
{
    const auto* from = buffer.data() + start;

    if (length > longest)
        length = longest + 1;
    else if (separator == '\n' && length > 0 && from[length - 1] == '\r')
        --length;

    if (length == 0)
        return false;

    record.assign (from, length);
    return true;
}

bool LineReader::takeRecord (std::string& record)
{
    if (! lookAtStart())
        return false;

    while (start < end)
    {
        // Only what arrived since the last look is searched.
        const auto from = std::max (start, scanned);
        const auto* found = static_cast<const char*> (std::memchr (buffer.data() + from, separator, end - from));

        if (found == nullptr)
        {
            scanned = end;

            if (skipping)
            {
                start = end = scanned = 0;
                return false;
            }

            if (end - start <= longest)
                return false;

            // No path is this long: out with it now, rather than keep
            // reading what may be the whole input as one line.
            give (record, end - start);
            skipping = true;
            start = end = scanned = 0;
            return true;
        }

        const auto length = (size_t) (found - (buffer.data() + start));
        const auto wasSkipping = skipping;
        const auto gotOne = ! wasSkipping && give (record, length);
        skipping = false;
        start = scanned = start + length + 1;

        if (gotOne)
            return true;
    }

    return false;
}

bool LineReader::takeLastRecord (std::string& record)
{
    // What is left without a separator after it is the last record.
    lookAtStart();
    const auto gotOne = ! skipping && give (record, end - start);
    skipping = false;
    start = end = scanned = 0;
    return gotOne;
}

void LineReader::fill()
{
    // Keep the unfinished record, at the front. It is never longer than
    // `longest`, so a read's worth of room is always left after it.
    if (start > 0)
    {
        std::memmove (buffer.data(), buffer.data() + start, end - start);
        end -= start;
        scanned = scanned > start ? scanned - start : 0;
        start = 0;
    }

    const auto utf16 = encoding == Encoding::utf16LittleEndian || encoding == Encoding::utf16BigEndian;
    const auto room = buffer.size() - end;

    // A UTF-16 unit of two bytes makes at most three of UTF-8.
    if (utf16)
        raw.resize ((room / 2) & ~(size_t) 1);

    auto* into = utf16 ? reinterpret_cast<char*> (raw.data()) : buffer.data() + end;
    const auto wanted = (unsigned int) std::min<size_t> (utf16 ? raw.size() : room, 1u << 30);
    const auto got = sondrel_read (fd, into, wanted);

    if (got > 0)
    {
        if (utf16)
            appendUtf16 (raw.data(), (size_t) got);
        else
            end += (size_t) got;

        return;
    }

    if (got < 0 && errno == EINTR)
        return; // the caller looks at its stop flag, then reads again

    readFailed = got < 0;
    atEnd = true;

    if (utf16)
        appendUtf16 (nullptr, 0);
}

void LineReader::appendUtf16 (const unsigned char* bytes, size_t size)
{
    const auto littleEndian = encoding == Encoding::utf16LittleEndian;

    // Nothing more: a unit cut short, or a high surrogate left alone.
    if (size == 0)
    {
        if (oddByte >= 0 || highSurrogate != 0)
            appendCodePoint (replacementCharacter);

        oddByte = -1;
        highSurrogate = 0;
        return;
    }

    for (size_t i = 0; i < size; ++i)
    {
        if (oddByte < 0)
        {
            oddByte = bytes[i];
            continue;
        }

        const auto unit = littleEndian ? (unsigned int) oddByte | (unsigned int) bytes[i] << 8
                                       : (unsigned int) oddByte << 8 | (unsigned int) bytes[i];
        oddByte = -1;

        if (highSurrogate != 0)
        {
            if (unit >= 0xdc00 && unit <= 0xdfff)
            {
                appendCodePoint (0x10000 + ((highSurrogate - 0xd800) << 10) + (unit - 0xdc00));
                highSurrogate = 0;
                continue;
            }

            appendCodePoint (replacementCharacter);
            highSurrogate = 0;
        }

        if (unit >= 0xd800 && unit <= 0xdbff)
            highSurrogate = unit;
        else if (unit >= 0xdc00 && unit <= 0xdfff)
            appendCodePoint (replacementCharacter);
        else
            appendCodePoint (unit);
    }
}

void LineReader::appendCodePoint (unsigned int codePoint)
{
    // fill() reads no more than fits; the mark's own first read is the
    // one time this may need more room.
    if (buffer.size() - end < 4)
        buffer.resize (buffer.size() + readSize);

    auto* out = buffer.data() + end;

    if (codePoint < 0x80)
    {
        out[0] = (char) codePoint;
        end += 1;
    }
    else if (codePoint < 0x800)
    {
        out[0] = (char) (0xc0 | codePoint >> 6);
        out[1] = (char) (0x80 | (codePoint & 0x3f));
        end += 2;
    }
    else if (codePoint < 0x10000)
    {
        out[0] = (char) (0xe0 | codePoint >> 12);
        out[1] = (char) (0x80 | (codePoint >> 6 & 0x3f));
        out[2] = (char) (0x80 | (codePoint & 0x3f));
        end += 3;
    }
    else
    {
        out[0] = (char) (0xf0 | codePoint >> 18);
        out[1] = (char) (0x80 | (codePoint >> 12 & 0x3f));
        out[2] = (char) (0x80 | (codePoint >> 6 & 0x3f));
        out[3] = (char) (0x80 | (codePoint & 0x3f));
        end += 4;
    }
}
