#pragma once

#include <string>
#include <vector>

/** Reads records (paths) from a file descriptor as a stream, a buffer at a
    time, so that a list of a million paths never sits in memory at once.
    Records end at the separator ('\n', or '\0' for NUL-separated lists) or
    at the end of the input; a '\r' before a line break is dropped and
    empty records are skipped.

    One thread at a time. */
class LineReader
{
public:
    LineReader (int fileDescriptor, char separator);

    enum class Got
    {
        record,
        nothingYet, ///< no whole record has arrived, and `mayWait` was false
        end ///< the end of the input, a read error, or `shouldStop`
    };

    /** The next record. Without `mayWait`, returns nothingYet rather than
        wait for input that has not arrived. `shouldStop` is asked whenever a
        read was interrupted (by a signal) or returned. */
    template <typename ShouldStop>
    Got next (std::string& record, ShouldStop shouldStop, bool mayWait)
    {
        while (! takeRecord (record))
        {
            if (atEnd || shouldStop())
                return takeLastRecord (record) ? Got::record : Got::end;

            if (! mayWait && ! isReadable())
                return Got::nothingYet;

            fill();
        }

        return Got::record;
    }

    /** True if reading stopped on an error rather than at the end. */
    bool failed() const noexcept { return readFailed; }

private:
    bool isReadable() const;
    bool takeRecord (std::string& record);
    bool takeLastRecord (std::string& record);
    void fill();

    const int fd;
    const char separator;
    std::vector<char> buffer;
    size_t start = 0, end = 0;
    bool atEnd = false, readFailed = false;
};
