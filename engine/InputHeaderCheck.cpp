#include "InputHeaderCheck.h"

#include <bitset>

namespace
{
using Verdict = InputHeaderCheck::Verdict;

bool readExactly (juce::InputStream& input, void* dest, int numBytes)
{
    return input.read (dest, numBytes) == numBytes;
}

uint32_t readBigEndian (const uint8_t* p, int numBytes)
{
    uint32_t value = 0;

    for (int i = 0; i < numBytes; ++i)
        value = (value << 8) | p[i];

    return value;
}

// The 80-bit extended float AIFF uses for its sample rate.
double readExtended (const uint8_t* p)
{
    const auto exponent = (int) (readBigEndian (p, 2) & 0x7fff);
    const auto mantissa = ((uint64_t) readBigEndian (p + 2, 4) << 32) | readBigEndian (p + 6, 4);

    if (exponent == 0 && mantissa == 0)
        return 0.0;

    const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (p[0] & 0x80) != 0 ? -value : value;
}
} // namespace

InputHeaderCheck::Verdict InputHeaderCheck::check (juce::InputStream& input)
{
    uint8_t magic[12] {};
    const auto start = input.getPosition();
    const auto numRead = input.read (magic, sizeof (magic));
    input.setPosition (start);

    if (numRead < 4)
        return Verdict::plausible;

    const auto is = [&magic] (const char* text, int offset)
    { return std::memcmp (magic + offset, text, 4) == 0; };

    if (numRead == 12 && (is ("RIFF", 0) || is ("RF64", 0)) && is ("WAVE", 8))
        return checkWav (input, is ("RF64", 0));

    if (numRead == 12 && is ("FORM", 0) && (is ("AIFF", 8) || is ("AIFC", 8)))
        return checkAiff (input);

    if (is ("fLaC", 0) || (magic[0] == 'I' && magic[1] == 'D' && magic[2] == '3'))
        return checkFlac (input);

    if (is ("OggS", 0))
        return checkOgg (input);

    // Windows Media files (ASF: .wma, .wmv, .asf, .wm) start with the GUID
    // of their header object. Only the system's reader opens them, on
    // Windows, and it checks them itself.
    static constexpr uint8_t asfHeaderGuid[12] = { 0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11, 0xa6, 0xd9, 0x00, 0xaa };
    if (numRead == 12 && std::memcmp (magic, asfHeaderGuid, sizeof (asfHeaderGuid)) == 0)
        return Verdict::plausible;

    return checkMp3 (input);
}

bool InputHeaderCheck::isPlausible (juce::int64 numChannels, double sampleRate)
{
    return numChannels >= 1 && numChannels <= maxChannels
           && sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
}

InputHeaderCheck::Verdict InputHeaderCheck::checkWav (juce::InputStream& input, bool isRf64)
{
    const auto fileSize = input.getTotalLength();
    const auto start = input.getPosition();
    uint8_t riff[12];

    if (! readExactly (input, riff, 12))
        return Verdict::damaged;

    // JUCE's reader walks the chunks up to the end the RIFF size gives. In
    // RF64 that size is in a ds64 chunk that must come first, and the ds64's
    // data size stands for every data chunk. The sums wrap as JUCE's do.
    const auto riffSize = juce::ByteOrder::littleEndianInt (riff + 4);
    const bool riffSizeIsPlaceholder = riffSize == 0 || riffSize == 0xffffffff;
    auto position = start + 12;
    auto end = (uint64_t) (start + 8) + riffSize;
    juce::int64 ds64DataSize = 0, bytesPerFrame = 0;

    if (isRf64)
    {
        uint8_t ds64[24];

        if (! readExactly (input, ds64, sizeof (ds64)) || std::memcmp (ds64, "ds64", 4) != 0)
            return Verdict::damaged;

        const auto size = (juce::int64) juce::ByteOrder::littleEndianInt (ds64 + 4);

        if (size < 28)
            return Verdict::damaged;

        end = (uint64_t) (start + 8) + juce::ByteOrder::littleEndianInt64 (ds64 + 8);
        ds64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 16);

        if (ds64DataSize < 0)
            return Verdict::damaged;

        position += 8 + size + (size & 1);
    }

    bool haveFormat = false, foundData = false;

    while ((uint64_t) position < end && position + 8 <= fileSize)
    {
        uint8_t header[8];
        input.setPosition (position);

        if (! readExactly (input, header, 8))
            break;

        const auto size = (juce::int64) juce::ByteOrder::littleEndianInt (header + 4);
        const auto body = position + 8;
        const auto is = [&header] (const char* name)
        { return std::memcmp (header, name, 4) == 0; };

        if (is ("fmt "))
        {
            uint8_t fmt[16];

            if (size < 16 || ! readExactly (input, fmt, 16))
                return Verdict::damaged;

            const auto format = juce::ByteOrder::littleEndianShort (fmt);
            const auto numChannels = (juce::int64) juce::ByteOrder::littleEndianShort (fmt + 2);
            const auto sampleRate = (double) juce::ByteOrder::littleEndianInt (fmt + 4);
            const auto bits = (int) juce::ByteOrder::littleEndianShort (fmt + 14);

            if (! isPlausible (numChannels, sampleRate) || bits == 0)
                return Verdict::damaged;

            // JUCE decodes integer PCM of 8 to 32 bits and 32-bit floats;
            // anything else would come out as garbage.
            const bool isFloat = format == 3;
            const bool isKnown = format == 1 || format == 3 || format == 0xfffe;

            if (! isKnown || (isFloat && bits != 32) || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return Verdict::unsupported;

            if (format == 0xfffe && size >= 40 && ! extensibleLayoutFits (input, numChannels))
                return Verdict::unsupported;

            bytesPerFrame = numChannels * bits / 8;
            haveFormat = true;
        }
        else if (is ("data"))
        {
            if (! haveFormat)
                return Verdict::damaged;

            const auto dataSize = isRf64 && ds64DataSize > 0 ? ds64DataSize : size;

            // Zero sizes are the placeholders of a recording that was never
            // finished; treated like any other claim the file cannot back.
            if (dataSize == 0 && riffSizeIsPlaceholder && ! isRf64)
                return Verdict::damaged;

            const auto usedBytes = dataSize - dataSize % bytesPerFrame;

            if (body + usedBytes > fileSize)
                return Verdict::damaged;

            foundData = true;
            position = body + dataSize + (dataSize & 1);
            continue;
        }
        else if (body + size > fileSize)
        {
            // JUCE reads other chunks whole, at the size they claim: a
            // claim the file cannot back would have it allocate gigabytes.
            return Verdict::damaged;
        }
        else if (size == 0 && ! isWavChunkJuceReads (header))
        {
            // JUCE stops at an empty chunk it does not know.
            break;
        }

        position = body + size + (size & 1);
    }

    // No sound at all, whether it was cut off or never there.
    return foundData ? Verdict::plausible : Verdict::damaged;
}

bool InputHeaderCheck::isWavChunkJuceReads (const uint8_t* header)
{
    for (const auto* name : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (std::memcmp (header, name, 4) == 0)
            return true;

    return false;
}

bool InputHeaderCheck::extensibleLayoutFits (juce::InputStream& input, juce::int64 numChannels)
{
    // JUCE names the channels its channel mask leaves out as discrete
    // channels, and its channel type can number only 128 of those.
    uint8_t extension[8]; // extension size, valid bits, channel mask

    if (! readExactly (input, extension, sizeof (extension)))
        return false;

    const auto mask = (int32_t) juce::ByteOrder::littleEndianInt (extension + 4);
    const auto magnitude = (uint32_t) (mask < 0 ? -(juce::int64) mask : (juce::int64) mask);
    const auto named = (juce::int64) std::bitset<32> (magnitude).count();
    return numChannels - named <= 128;
}

InputHeaderCheck::Verdict InputHeaderCheck::checkAiff (juce::InputStream& input)
{
    const auto fileSize = input.getTotalLength();
    const auto start = input.getPosition();
    uint8_t form[12];

    if (! readExactly (input, form, 12))
        return Verdict::damaged;

    // JUCE's reader walks the chunks inside the FORM size (a signed field),
    // each padded to an even address, in whatever order they come: the last
    // COMM sets the length, and an SSND met after a COMM caps it at what the
    // SSND holds.
    const auto formEnd = start + 8 + (juce::int64) (int32_t) readBigEndian (form + 4, 4);
    auto position = start + 12;
    juce::int64 bytesPerFrame = 0, numFrames = 0, dataStart = 0, dataSize = 0;
    bool haveFormat = false, haveData = false, haveVersion = false;

    while (position < formEnd && position + 8 <= fileSize)
    {
        uint8_t header[8];
        input.setPosition (position);

        if (! readExactly (input, header, 8))
            break;

        const auto size = (juce::int64) readBigEndian (header + 4, 4);
        const auto body = position + 8;
        const auto is = [&header] (const char* name)
        { return std::memcmp (header, name, 4) == 0; };

        if (is ("SSND"))
        {
            uint8_t offset[4];

            if (! readExactly (input, offset, 4))
                return Verdict::damaged;

            dataStart = body + 8 + (juce::int64) readBigEndian (offset, 4);
            dataSize = size;
            haveData = true;

            if (bytesPerFrame > 0)
                numFrames = juce::jmin (numFrames, size / bytesPerFrame);
        }
        else if (body + size > fileSize)
        {
            // As for WAV: JUCE reads some chunks whole, at their claimed size.
            return Verdict::damaged;
        }
        else if (is ("COMM"))
        {
            uint8_t comm[18];

            if (size < 18 || ! readExactly (input, comm, 18))
                return Verdict::damaged;

            const auto numChannels = (juce::int64) readBigEndian (comm, 2);
            const auto bits = (int) readBigEndian (comm + 6, 2);

            if (! isPlausible (numChannels, readExtended (comm + 8)) || bits == 0 || bits > 32)
                return Verdict::damaged;

            numFrames = (juce::int64) readBigEndian (comm + 2, 4);
            bytesPerFrame = (numChannels * bits) / 8;
            haveFormat = true;
        }
        else if (is ("MARK") || is ("COMT"))
        {
            // Markers and comments carry their own counts, up to 65535 each,
            // and JUCE stores every one it is promised, reading on past the
            // chunk: a short chunk with a big count costs seconds and
            // hundreds of megabytes. They must fit in their chunk.
            if (! entriesFit (input, body, size, is ("MARK")))
                return Verdict::damaged;
        }
        else if (is ("FVER"))
        {
            uint8_t version[4];
            haveVersion = true;

            // JUCE stops reading the header at a version it does not know.
            if (! readExactly (input, version, 4) || (readBigEndian (version, 4) != 0 && readBigEndian (version, 4) != 0xa2805140))
                break;
        }
        else if (haveVersion && haveFormat && haveData)
        {
            break;
        }

        const auto end = body + size;
        position = end + (end & 1);
    }

    if (! haveFormat || bytesPerFrame == 0)
        return Verdict::damaged;

    // Without a sound chunk JUCE would read from the start of the file.
    if (! haveData)
        return numFrames == 0 ? Verdict::plausible : Verdict::damaged;

    const auto dataBytes = numFrames * bytesPerFrame;
    return dataBytes <= dataSize && dataStart + dataBytes <= fileSize ? Verdict::plausible : Verdict::damaged;
}

bool InputHeaderCheck::entriesFit (juce::InputStream& input, juce::int64 body, juce::int64 size, bool isMarkers)
{
    const auto chunkEnd = body + size;
    uint8_t count[2];

    if (size < 2 || ! input.setPosition (body) || ! readExactly (input, count, 2))
        return false;

    auto position = body + 2;

    for (auto remaining = readBigEndian (count, 2); remaining > 0; --remaining)
    {
        // A marker: id (2), position (4), then a Pascal string padded to
        // an even length. A comment: time (4), marker id (2), text length
        // (2), then the text padded to an even length.
        const int fixedBytes = isMarkers ? 7 : 8;
        uint8_t fixed[8];

        if (position + fixedBytes > chunkEnd || ! input.setPosition (position) || ! readExactly (input, fixed, fixedBytes))
            return false;

        if (isMarkers)
        {
            const auto textLength = (juce::int64) fixed[6];
            position += fixedBytes + textLength + ((textLength & 1) == 0 ? 1 : 0);
        }
        else
        {
            const auto textLength = (juce::int64) readBigEndian (fixed + 6, 2);
            position += fixedBytes + textLength + (textLength & 1);
        }
    }

    return position <= chunkEnd;
}

InputHeaderCheck::Verdict InputHeaderCheck::checkFlac (juce::InputStream& input)
{
    const auto start = input.getPosition();
    auto position = start;
    uint8_t header[10];

    if (! readExactly (input, header, 10))
        return Verdict::damaged;

    if (header[0] == 'I' && header[1] == 'D' && header[2] == '3')
    {
        // Skip a leading ID3v2 tag: its size is stored 7 bits per byte.
        const auto tagSize = ((header[6] & 0x7f) << 21) | ((header[7] & 0x7f) << 14) | ((header[8] & 0x7f) << 7) | (header[9] & 0x7f);
        position += 10 + tagSize + ((header[5] & 0x10) != 0 ? 10 : 0);
        input.setPosition (position);

        if (! readExactly (input, header, 4) || std::memcmp (header, "fLaC", 4) != 0)
        {
            input.setPosition (start);
            return checkMp3 (input); // an MP3 file's tag, not FLAC's
        }
    }

    // The first metadata block must be STREAMINFO (type 0, 34 bytes).
    input.setPosition (position + 4);
    uint8_t info[38];

    if (! readExactly (input, info, 38) || (info[0] & 0x7f) != 0 || readBigEndian (info + 1, 3) != 34)
        return Verdict::damaged;

    const auto* streamInfo = info + 4;
    const auto maxBlockSize = readBigEndian (streamInfo + 2, 2);
    const auto sampleRate = (double) (readBigEndian (streamInfo + 10, 3) >> 4);
    const auto numChannels = (juce::int64) ((streamInfo[12] >> 1) & 7) + 1;
    const auto bits = (int) ((((streamInfo[12] & 1) << 4) | (streamInfo[13] >> 4)) + 1);

    if (! isPlausible (numChannels, sampleRate) || maxBlockSize < 16 || bits < 4)
        return Verdict::damaged;

    return Verdict::plausible;
}

InputHeaderCheck::Verdict InputHeaderCheck::checkOgg (juce::InputStream& input)
{
    const auto start = input.getPosition();
    const auto fileSize = input.getTotalLength();

    // The first page carries the Vorbis identification header.
    uint8_t page[27 + 255 + 16];
    const auto numRead = input.read (page, (int) sizeof (page));

    if (numRead < 27)
        return Verdict::damaged;

    const auto numSegments = (int) page[26];
    const auto* packet = page + 27 + numSegments;

    if (27 + numSegments + 16 <= numRead && std::memcmp (packet, "\x01vorbis", 7) == 0)
    {
        const auto numChannels = (juce::int64) packet[11];
        const auto sampleRate = (double) juce::ByteOrder::littleEndianInt (packet + 12);

        if (! isPlausible (numChannels, sampleRate))
            return Verdict::damaged;
    }

    // A complete stream ends with a whole page flagged end-of-stream; a
    // cut-off one loses it. Search the tail for such a page ending exactly
    // at the end of the file.
    const auto tailSize = (int) juce::jmin ((juce::int64) 65307, fileSize - start);
    juce::HeapBlock<uint8_t> tail ((size_t) tailSize);
    input.setPosition (fileSize - tailSize);

    if (! readExactly (input, tail, tailSize))
        return Verdict::damaged;

    for (int i = tailSize - 27; i >= 0; --i)
    {
        const auto* p = tail + i;

        if (std::memcmp (p, "OggS", 4) != 0 || p[4] != 0 || (p[5] & 4) == 0)
            continue;

        const auto segments = (int) p[26];

        if (i + 27 + segments > tailSize)
            continue;

        auto pageSize = 27 + segments;

        for (int s = 0; s < segments; ++s)
            pageSize += p[27 + s];

        if (i + pageSize == tailSize)
            return Verdict::plausible;
    }

    return Verdict::damaged;
}

juce::int64 InputHeaderCheck::id3Size (const uint8_t* header)
{
    return ((header[6] & 0x7f) << 21) | ((header[7] & 0x7f) << 14) | ((header[8] & 0x7f) << 7) | (header[9] & 0x7f);
}

bool InputHeaderCheck::containsFrameSync (juce::InputStream& input, juce::int64 start, juce::int64 end)
{
    // An 0xff followed by three set bits starting in [start, end); the byte
    // after end counts as the second half of a sync.
    uint8_t block[4096];
    bool lastWasFF = false;

    for (auto position = start; position < end || lastWasFF;)
    {
        const auto wanted = (int) juce::jmin ((juce::int64) sizeof (block), juce::jmax ((juce::int64) 1, end - position));

        if (! input.setPosition (position))
            return false;

        const auto numRead = input.read (block, wanted);

        if (numRead <= 0)
            return false;

        for (int i = 0; i < numRead; ++i)
        {
            if (lastWasFF && (block[i] & 0xe0) == 0xe0)
                return true;

            lastWasFF = block[i] == 0xff && position + i < end;
        }

        position += numRead;

        if (position >= end && ! lastWasFF)
            break;
    }

    return false;
}

InputHeaderCheck::Verdict InputHeaderCheck::checkMp3 (juce::InputStream& input)
{
    const auto fileSize = input.getTotalLength();
    auto position = input.getPosition();
    uint8_t header[10];

    // JUCE's decoder skips one leading ID3v2 tag, and only if its size
    // field is well formed (7 bits per byte), then hunts for a frame. Where
    // it starts hunting, nothing may look like a frame before ours.
    auto decoderStart = position;

    if (input.setPosition (position) && readExactly (input, header, 10) && std::memcmp (header, "ID3", 3) == 0
        && header[4] != 0xff && ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0)
        decoderStart += 10 + id3Size (header);

    // Leading ID3v2 tags, with their footers.
    while (input.setPosition (position) && readExactly (input, header, 10) && std::memcmp (header, "ID3", 3) == 0)
        position += 10 + id3Size (header) + ((header[5] & 0x10) != 0 ? 10 : 0);

    if (decoderStart > position || containsFrameSync (input, decoderStart, position))
        return Verdict::unsupported;

    static constexpr int bitrates[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG 1, layers I, II, III
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 }, // MPEG 2 and 2.5
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
    };
    static constexpr int sampleRates[3] = { 44100, 48000, 32000 };

    int numFrames = 0;

    while (position < fileSize)
    {
        input.setPosition (position);
        const auto numRead = input.read (header, 8);

        // Tags that may follow the last frame. Nothing in or after them may
        // look like a frame: the decoder would resynchronise there.
        const bool isTag = (numRead >= 3 && std::memcmp (header, "TAG", 3) == 0 && fileSize - position == 128)
                           || (numRead == 8 && std::memcmp (header, "APETAGEX", 8) == 0)
                           || (numRead >= 6 && std::memcmp (header, "LYRICS", 6) == 0);

        if (isTag)
        {
            if (fileSize - position > 65536 || containsFrameSync (input, position, fileSize))
                return Verdict::damaged;

            break;
        }

        if (numRead < 4 || header[0] != 0xff || (header[1] & 0xe0) != 0xe0)
            return numFrames == 0 ? Verdict::unsupported : Verdict::damaged; // no MP3, or junk between frames

        const auto version = (header[1] >> 3) & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        const auto layer = 4 - ((header[1] >> 1) & 3); // 1, 2 or 3; 4 is reserved
        const auto bitrateIndex = header[2] >> 4;
        const auto rateIndex = (header[2] >> 2) & 3;

        // Free-format and reserved values are not decoded. JUCE's decoder
        // takes a header with the reserved emphasis for junk and hunts for
        // the next frame inside this one's data.
        const auto emphasis = header[3] & 3;

        if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2)
            return numFrames == 0 ? Verdict::unsupported : Verdict::damaged;

        const auto isMpeg1 = version == 3;
        const auto bitrate = bitrates[isMpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
        const auto sampleRate = sampleRates[rateIndex] >> (isMpeg1 ? 0 : (version == 2 ? 1 : 2));
        const auto padding = (header[2] >> 1) & 1;
        const auto mode = header[3] >> 6, modeExtension = (header[3] >> 4) & 3;

        // JUCE's decoder is only trusted with Layer III (MP3 proper), and
        // not with its intensity stereo.
        if (layer != 3 || (mode == 1 && (modeExtension & 1) != 0))
            return Verdict::unsupported;

        const auto frameSize = layer == 1 ? (12 * bitrate / sampleRate + padding) * 4
                                          : (layer == 3 && ! isMpeg1 ? 72 : 144) * bitrate / sampleRate + padding;

        if (position + frameSize > fileSize)
            return Verdict::damaged; // the last frame was cut off

        position += frameSize;
        ++numFrames;
    }

    return numFrames > 0 ? Verdict::plausible : Verdict::unsupported;
}
