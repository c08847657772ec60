#pragma once

#include <string>
#include <vector>

/** Reads records (paths) from a file descriptor as a stream, a buffer at a
    time, so that a list of a million paths never sits in memory at once.
    Records end at the separator ('\n', or '\0' for NUL-separated lists) or
    at the end of the input; a '\r' before a line break is dropped and
    empty records are skipped.

    A UTF-8 byte-order mark at the start is skipped; a UTF-16 one (either
    order, as Windows tools write lists) makes the rest be read as UTF-16
    and handed on as UTF-8, a unit that is no character as U+FFFD.

    A record longer than `longestRecord` bytes comes out as soon as its
    first longestRecord + 1 bytes have arrived, as those bytes; the rest of
    it, up to its separator, is passed over without being kept. Memory stays
    at one buffer, and each byte is looked at once.

    One thread at a time. */
class LineReader
{
public:
    LineReader (int fileDescriptor, char separator, size_t longestRecord);

    enum class Got
    {
        record,
        nothingYet, ///< no whole record has arrived, and `mayWait` was false
        end ///< the end of the input, a read error, or `shouldStop`
    };

    /** The next record. Without `mayWait`, returns nothingYet rather than
        wait for input that has not arrived, or read more than once: what is
        passed over of a record too long must not hold back the entries
        before it. `shouldStop` is asked whenever a read was interrupted (by
        a signal) or returned. */
    template <typename ShouldStop>
    Got next (std::string& record, ShouldStop shouldStop, bool mayWait)
    {
        for (auto reads = 0; ! takeRecord (record); ++reads)
        {
            if (atEnd || shouldStop())
                return takeLastRecord (record) ? Got::record : Got::end;

            if (! mayWait && (reads > 0 || ! isReadable()))
                return Got::nothingYet;

            fill();
        }

        return Got::record;
    }

    /** True if reading stopped on an error rather than at the end. */
    bool failed() const noexcept { return readFailed; }

private:
    enum class Encoding
    {
        unknown, // nothing read yet to tell by
        bytes, // UTF-8, or whatever bytes the paths are
        utf16LittleEndian,
        utf16BigEndian
    };

    bool isReadable() const;
    bool lookAtStart();
    bool takeRecord (std::string& record);
    bool takeLastRecord (std::string& record);
    bool give (std::string& record, size_t length);
    void fill();
    void appendUtf16 (const unsigned char* bytes, size_t size);
    void appendCodePoint (unsigned int codePoint);

    const int fd;
    const char separator;
    const size_t longest;
    std::vector<char> buffer;
    size_t start = 0, end = 0;
    size_t scanned = 0; // from start up to here holds no separator
    bool skipping = false; // passing over the rest of a record that was too long
    bool atEnd = false, readFailed = false;

    Encoding encoding = Encoding::unknown;
    std::vector<unsigned char> raw; // UTF-16 as read, before it is decoded
    int oddByte = -1; // the first byte of a unit whose second has not come
    unsigned int highSurrogate = 0; // waiting for its low half; 0 for none
};
