/*
 * Walks the frames of an ID3v2.3 or v2.4 tag in a stream and hands text values to one callback and
 * the whereabouts of pictures to another. The reader checks the tag header, then steps from frame
 * to frame by their declared sizes, seeking anew for each. Text is turned into UTF-8 on the way,
 * whatever encoding its frame names. Nothing is returned: a short read or a malformed header just
 * ends the walk, and values already handed over stand.
 */
#include "Id3Frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// As many frames as a tag of text and pictures ever holds.
constexpr int maxFrames = 4096;

// Compares exactly four bytes, so `id` needs no terminator. Two ids map to "date", so a tag
// holding both offers that name twice.
const char* nameOfFrame (const char* id)
{
    static const std::pair<const char*, const char*> names[] = {
        { "TIT2", "title" },
        { "TPE1", "artist" },
        { "TALB", "album" },
        { "TPE2", "album_artist" },
        { "TRCK", "track" },
        { "TPOS", "disc" },
        { "TYER", "date" },
        { "TDRC", "date" },
        { "TCON", "genre" },
        { "COMM", "comment" },
        { "TCOM", "composer" },
        { "TBPM", "bpm" },
        { "TKEY", "key" },
    };

    for (const auto& [frame, name] : names)
        if (std::memcmp (id, frame, 4) == 0)
            return name;

    return nullptr;
}

// Seven bits a byte, the top bit ignored: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t readSynchsafe (const uint8_t* bytes)
{
    return (uint32_t) ((bytes[0] & 0x7f) << 21 | (bytes[1] & 0x7f) << 14 | (bytes[2] & 0x7f) << 7 | (bytes[3] & 0x7f));
}

// The casts come before the shifts: a first byte of 0x80 or more would otherwise be shifted into
// the sign bit of an int.
uint32_t readBigEndian (const uint8_t* bytes)
{
    return (uint32_t) bytes[0] << 24 | (uint32_t) bytes[1] << 16 | (uint32_t) bytes[2] << 8 | bytes[3];
}

// For example 0xe9 takes the second branch and becomes the bytes c3 a9.
void appendUtf8 (std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}
} // namespace

// Decodes one string up to its terminator or the end of the bytes. `length` is what it took up in
// the input, terminator included, so a caller can step to the field behind it: "ab", 0, "cd" in a
// one-byte encoding gives "ab" and 3.
std::string Id3Frames::decodeText (const uint8_t* bytes, std::size_t size, int encoding, std::size_t& length)
{
    std::string text;

    if (encoding == 0 || encoding == 3)
    {
        std::size_t i = 0;

        for (; i < size && bytes[i] != 0; ++i)
        {
            if (encoding == 3)
                text += (char) bytes[i];
            else
                appendUtf8 (text, bytes[i]);
        }

        length = juce::jmin (size, i + 1);
        return text;
    }

    std::size_t i = 0;
    // Encoding 1 without a byte order mark is read as little-endian.
    bool bigEndian = encoding == 2;

    if (encoding == 1 && size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        bigEndian = bytes[0] == 0xfe;
        i = 2;
    }

    const auto unitAt = [&] (std::size_t at)
    { return bigEndian ? (uint32_t) (bytes[at] << 8 | bytes[at + 1]) : (uint32_t) (bytes[at + 1] << 8 | bytes[at]); };

    // Whole units only: an odd byte at the end is ignored.
    for (; i + 1 < size; i += 2)
    {
        auto unit = unitAt (i);

        if (unit == 0)
        {
            i += 2;
            break;
        }

        // A lone half of a pair is no character.
        if (unit >= 0xd800 && unit < 0xdc00 && i + 3 < size && unitAt (i + 2) >= 0xdc00 && unitAt (i + 2) < 0xe000)
        {
            // d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600. The extra step passes over the
            // second half.
            unit = 0x10000 + ((unit - 0xd800) << 10) + (unitAt (i + 2) - 0xdc00);
            i += 2;
        }
        else if (unit >= 0xd800 && unit < 0xe000)
        {
            unit = 0xfffd;
        }

        appendUtf8 (text, unit);
    }

    length = juce::jmin (size, i);
    return text;
}

void Id3Frames::read (juce::InputStream& stream, juce::int64 from, juce::int64 end, std::size_t maxValueBytes, const Keep& keep, const KeepPicture& keepPicture)
{
    uint8_t header[10];

    if (! stream.setPosition (from) || stream.read (header, 10) != 10 || std::memcmp (header, "ID3", 3) != 0)
        return;

    const int version = header[3];
    const auto flags = header[5];

    // Flag 0x80 marks a tag with unsynchronisation applied throughout; its bytes would need
    // undoing first, so such a tag yields nothing.
    if ((version != 3 && version != 4) || (flags & 0x80) != 0)
        return;

    // The tag's size leaves out its own 10-byte header. The caller's `end` still wins if it is
    // nearer.
    end = juce::jmin (end, from + 10 + (juce::int64) readSynchsafe (header + 6));
    auto position = from + 10;

    // An extended header: v2.3 gives its size after the size field, v2.4
    // with it.
    if ((flags & 0x40) != 0)
    {
        uint8_t size[4];

        if (stream.read (size, 4) != 4)
            return;

        position += version == 3 ? 4 + (juce::int64) readBigEndian (size) : (juce::int64) readSynchsafe (size);
    }

    for (int i = 0; i < maxFrames && position + 10 <= end; ++i)
    {
        uint8_t frame[10];

        if (! stream.setPosition (position) || stream.read (frame, 10) != 10 || frame[0] == 0)
            return; // padding

        // Kept in 64 bits, so that a huge v2.3 size cannot wrap `next` round to an earlier
        // position.
        const auto size = (juce::int64) (version == 3 ? readBigEndian (frame + 4) : readSynchsafe (frame + 4));
        const auto next = position + 10 + size;
        const auto format = frame[9];
        const auto* name = nameOfFrame (reinterpret_cast<const char*> (frame));
        const bool isComment = name != nullptr && std::strcmp (name, "comment") == 0;

        // Compressed or encrypted; v2.4: grouped, unsynchronised or with
        // a length ahead of the data, which no text frame needs.
        const bool plain = version == 3 ? (format & 0xe0) == 0 : (format & 0x4f) == 0;

        // An encoding, a MIME type, a picture type and a description
        // come ahead of the picture's bytes.
        if (keepPicture != nullptr && std::memcmp (frame, "APIC", 4) == 0 && plain && size > 4 && next <= end)
        {
            // Only the fields ahead of the picture are needed; its bytes are not loaded beyond
            // this, as the callback gets a position and a length.
            constexpr juce::int64 mostAhead = 4096;
            std::vector<uint8_t> head ((size_t) juce::jmin (size, mostAhead));

            if (stream.read (head.data(), (int) head.size()) != (int) head.size())
                return;

            const int encoding = head[0];
            const auto mimeEnd = std::find (head.begin() + 1, head.end(), (uint8_t) 0);

            if (encoding <= 3 && mimeEnd + 2 < head.end())
            {
                const auto typeAt = (std::size_t) (mimeEnd - head.begin()) + 1;
                std::size_t length = 0;
                decodeText (head.data() + typeAt + 1, head.size() - typeAt - 1, encoding, length);
                // With encoding 0, "image/png" and an empty description, the type is at 11, the
                // description's terminator at 12 and the picture at 13.
                const auto dataAt = (juce::int64) (typeAt + 1 + length);

                // A description that does not end within the head is no
                // description anyone wrote.
                if (dataAt < (juce::int64) head.size())
                    keepPicture (position + 10 + dataAt, size - dataAt, head[typeAt] == 3);
            }
        }

        if (name != nullptr && plain && size > 1 && next <= end)
        {
            // A comment's language and description come first.
            const auto wanted = (std::size_t) juce::jmin (size, (juce::int64) maxValueBytes + (isComment ? 4 * 1024 : 0) + 4);
            // The limit counts bytes as stored, so the UTF-8 can come out longer. A value beyond
            // it is cut, not dropped.
            std::vector<uint8_t> body (wanted);

            if (stream.read (body.data(), (int) wanted) != (int) wanted)
                return;

            const int encoding = body[0];
            std::size_t at = 1, length = 0;

            if (encoding > 3)
            {
                // An unknown encoding costs this frame only.
                position = next;
                continue;
            }

            if (isComment)
            {
                // Past the three language bytes, then past the description and its terminator, to
                // the comment itself.
                at += 3;

                if (at < wanted)
                {
                    decodeText (body.data() + at, wanted - at, encoding, length);
                    at += length;
                }
            }

            // Empty values are not offered, and `keep` returning false ends the whole walk,
            // pictures included.
            if (at < wanted)
                if (auto value = decodeText (body.data() + at, wanted - at, encoding, length); ! value.empty() && ! keep (name, std::move (value)))
                    return;
        }

        // Goes by the declared size, however much of the frame was read.
        position = next;
    }
}
