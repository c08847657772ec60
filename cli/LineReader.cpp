#include "LineReader.h"

#include <algorithm>
#include <cerrno>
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
constexpr size_t bufferSize = 64 * 1024;
}

LineReader::LineReader (int fileDescriptor, char recordSeparator)
    : fd (fileDescriptor), separator (recordSeparator), buffer (bufferSize)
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

bool LineReader::takeRecord (std::string& record)
{
    while (start < end)
    {
        const auto* from = buffer.data() + start;
        const auto* found = static_cast<const char*> (std::memchr (from, separator, end - start));

        if (found == nullptr)
            return false;

        auto length = (size_t) (found - from);
        start += length + 1;

        if (separator == '\n' && length > 0 && from[length - 1] == '\r')
            --length;

        if (length > 0)
        {
            record.assign (from, length);
            return true;
        }
    }

    return false;
}

bool LineReader::takeLastRecord (std::string& record)
{
    // What is left without a separator after it is the last record.
    auto length = end - start;
    const auto* from = buffer.data() + start;
    start = end;

    if (separator == '\n' && length > 0 && from[length - 1] == '\r')
        --length;

    if (length == 0)
        return false;

    record.assign (from, length);
    return true;
}

void LineReader::fill()
{
    // Keep the unfinished record, at the front; grow only for a record
    // longer than the buffer.
    if (start > 0)
    {
        std::memmove (buffer.data(), buffer.data() + start, end - start);
        end -= start;
        start = 0;
    }

    if (end == buffer.size())
        buffer.resize (buffer.size() * 2);

    const auto wanted = (unsigned int) std::min<size_t> (buffer.size() - end, 1u << 30);
    const auto got = sondrel_read (fd, buffer.data() + end, wanted);

    if (got > 0)
    {
        end += (size_t) got;
        return;
    }

    if (got < 0 && errno == EINTR)
        return; // the caller looks at its stop flag, then reads again

    readFailed = got < 0;
    atEnd = true;
}
