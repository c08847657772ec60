#include "MetadataChunks.h"

#include "Id3Frames.h"

#include <cstring>

namespace
{
// As many chunks as WavDataChunk walks; a file of more is no file anyone wrote.
constexpr int maxChunks = 4096;
constexpr int maxItems = 4096;

using Id = char[4];

bool readId (juce::InputStream& stream, Id& id)
{
    return stream.read (id, 4) == 4;
}

bool is (const Id& id, const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

bool isOneOf (const Id& id, std::initializer_list<const char*> names)
{
    for (const auto* name : names)
        if (is (id, name))
            return true;

    return false;
}

/** FFmpeg's names of the tags InputTags keeps: a WAV's INFO items, an
    AIFF's chunks. */
const char* nameOf (const Id& id, bool aiff)
{
    static const std::pair<const char*, const char*> infoNames[] = {
        { "INAM", "title" },
        { "IART", "artist" },
        { "IPRD", "album" },
        { "ICRD", "date" },
        { "IGNR", "genre" },
        { "ITRK", "track" },
        { "IPRT", "track" },
        { "ICMT", "comment" },
    };
    static const std::pair<const char*, const char*> aiffNames[] = { { "NAME", "title" }, { "ANNO", "comment" } };

    const auto find = [&id] (const auto& table) -> const char*
    {
        for (const auto& [item, name] : table)
            if (is (id, item))
                return name;

        return nullptr;
    };

    return aiff ? find (aiffNames) : find (infoNames);
}

/** A field's name as ASCII in any case against `key` in capitals. */
bool namesMatch (const char* field, const char* key, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if ((field[i] >= 'a' && field[i] <= 'z' ? field[i] - 'a' + 'A' : field[i]) != key[i])
            return false;

    return true;
}

class Walk
{
public:
    Walk (juce::InputStream& streamToRead, std::size_t maxValue, bool aiffForm)
        : stream (streamToRead), total (stream.getTotalLength()), maxValueBytes (maxValue), aiff (aiffForm)
    {
    }

    juce::int64 readSize() { return (juce::int64) (uint32_t) (aiff ? stream.readIntBigEndian() : stream.readInt()); }

    /** Keeps the value at `from`, `size` bytes long, under `name`, unless
        one is kept there already or the caps are reached. */
    bool keep (const char* name, juce::int64 from, juce::int64 size)
    {
        for (const auto& [existing, value] : found.tags)
            if (existing == name)
                return true;

        const auto wanted = (std::size_t) juce::jlimit ((juce::int64) 0, juce::jmin ((juce::int64) maxValueBytes, (juce::int64) (MetadataChunks::maxTagBytes - kept)), juce::jmin (size, total - from));
        std::string value (wanted, '\0');

        if (wanted > 0 && (! stream.setPosition (from) || stream.read (value.data(), (int) wanted) != (int) wanted))
            return false;

        // Values end at their first zero, as FFmpeg reads them.
        value.resize (std::strlen (value.c_str()));
        kept += value.size();

        if (! value.empty())
            found.tags.emplace_back (name, std::move (value));

        return true;
    }

    /** A value decoded already (an ID3 frame's), as keep() keeps one. */
    bool keepValue (const char* name, std::string value)
    {
        for (const auto& [existing, kept] : found.tags)
            if (existing == name)
                return true;

        if (kept >= MetadataChunks::maxTagBytes)
            return false;

        value.resize (juce::jmin (value.size(), maxValueBytes, MetadataChunks::maxTagBytes - kept));
        kept += value.size();
        found.tags.emplace_back (name, std::move (value));
        return true;
    }

    /** The text frames and pictures of an ID3v2 tag. */
    void readId3 (juce::int64 from, juce::int64 end)
    {
        Id3Frames::read (
            stream, from, end, maxValueBytes, [this] (const char* name, std::string value)
            { return keepValue (name, std::move (value)); },
            [this] (juce::int64 at, juce::int64 size, bool front)
            { found.offerCover (at, size, front); });
    }

    /** The items of a LIST/INFO chunk, from `from` to `end`. */
    void readInfo (juce::int64 from, juce::int64 end)
    {
        for (int i = 0; i < maxItems && from + 8 <= end && kept < MetadataChunks::maxTagBytes; ++i)
        {
            Id id;

            if (! stream.setPosition (from) || ! readId (stream, id))
                return;

            const auto size = readSize();

            if (const auto* name = nameOf (id, false); name != nullptr && ! keep (name, from + 8, juce::jmin (size, end - from - 8)))
                return;

            from += 8 + size + (size & 1);
        }
    }

    /** The fields of a VORBIS_COMMENT block, from `from` to `end`: each a
        little-endian length and NAME=value. */
    void readVorbisComment (juce::int64 from, juce::int64 end)
    {
        static const std::pair<const char*, const char*> vorbisNames[] = {
            { "TITLE", "title" },
            { "ARTIST", "artist" },
            { "ALBUM", "album" },
            { "DATE", "date" },
            { "GENRE", "genre" },
            { "TRACKNUMBER", "track" },
            { "COMMENT", "comment" },
            { "DESCRIPTION", "comment" },
            { "ALBUMARTIST", "album_artist" },
            { "DISCNUMBER", "disc" },
            { "TRACKTOTAL", "tracktotal" },
            { "TOTALTRACKS", "tracktotal" },
            { "DISCTOTAL", "disctotal" },
            { "TOTALDISCS", "disctotal" },
            { "COMPOSER", "composer" },
            { "BPM", "bpm" },
            { "INITIALKEY", "key" },
        };

        if (! stream.setPosition (from))
            return;

        const auto vendor = (juce::int64) (uint32_t) stream.readInt();
        from += 4 + vendor;

        if (from + 4 > end || ! stream.setPosition (from))
            return;

        const auto count = (uint32_t) stream.readInt();
        from += 4;

        for (uint32_t i = 0; i < count && (int) i < maxItems && from + 4 <= end && kept < MetadataChunks::maxTagBytes; ++i)
        {
            if (! stream.setPosition (from))
                return;

            const auto size = juce::jmin ((juce::int64) (uint32_t) stream.readInt(), end - from - 4);
            char field[16] = {};
            const auto head = (int) juce::jmin (size, (juce::int64) sizeof (field));

            if (stream.read (field, head) != head)
                return;

            for (const auto& [key, name] : vorbisNames)
            {
                const auto keyLength = (juce::int64) std::strlen (key);

                if (keyLength < head && field[keyLength] == '=' && namesMatch (field, key, (size_t) keyLength)
                    && ! keep (name, from + 4 + keyLength + 1, size - keyLength - 1))
                    return;
            }

            from += 4 + size;
        }
    }

    juce::InputStream& stream;
    const juce::int64 total;
    const std::size_t maxValueBytes;
    const bool aiff;
    MetadataChunks::Found found;
    std::size_t kept = 0;
};
} // namespace

namespace
{
/** Where the ID3v2 tags at `from`, one after another as FFmpeg reads
    them (at most `most` of them), end; `from` where there is none. */
juce::int64 skipId3v2 (juce::InputStream& stream, juce::int64 from, int most = maxChunks)
{
    for (int i = 0; i < most; ++i)
    {
        uint8_t header[10];

        if (! stream.setPosition (from) || stream.read (header, 10) != 10 || std::memcmp (header, "ID3", 3) != 0 || header[3] == 0xff || header[4] == 0xff
            || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
            break;

        juce::int64 size = 0;

        for (int b = 6; b < 10; ++b)
            size = (size << 7) | (header[b] & 0x7f);

        from += 10 + size + ((header[5] & 0x10) != 0 ? 10 : 0);
    }

    return from;
}

/** A PICTURE block: its type, MIME type and description, four numbers,
    then the picture's length and bytes. */
void readFlacPicture (juce::InputStream& stream, juce::int64 from, juce::int64 end, MetadataChunks::Found& found)
{
    if (! stream.setPosition (from))
        return;

    const auto type = stream.readIntBigEndian();
    auto at = from + 4;

    for (int field = 0; field < 2; ++field)
    {
        const auto length = (juce::int64) (uint32_t) stream.readIntBigEndian();
        at += 4 + length;

        if (at > end || ! stream.setPosition (at))
            return;
    }

    at += 16;

    if (at + 4 > end || ! stream.setPosition (at))
        return;

    const auto size = (juce::int64) (uint32_t) stream.readIntBigEndian();

    if (at + 4 + size <= end)
        found.offerCover (at + 4, size, type == 3);
}

MetadataChunks::Found scanFlac (juce::InputStream& stream, juce::int64 position, std::size_t maxValueBytes)
{
    Walk walk (stream, maxValueBytes, false);
    juce::int64 readWhole = 0;

    for (int i = 0; i < maxChunks && position + 4 <= walk.total; ++i)
    {
        uint8_t header[4];

        if (! stream.setPosition (position) || stream.read (header, 4) != 4)
            break;

        const int type = header[0] & 0x7f;
        const bool last = (header[0] & 0x80) != 0;
        const auto size = (juce::int64) ((header[1] << 16) | (header[2] << 8) | header[3]);

        // Type 127 is no block; audio frames follow the last.
        if (type == 127)
            break;

        // SEEKTABLE, VORBIS_COMMENT, CUESHEET, PICTURE: read whole, and
        // kept (a picture each), so capped in all, as many as there are.
        if (type >= 3 && type <= 6)
        {
            if (size > MetadataChunks::maxChunkBytes - readWhole)
            {
                walk.found.shown.emplace_back (position, std::string (1, (char) ((header[0] & 0x80) | 1)));

                if (type == 4)
                    walk.readVorbisComment (position + 4, juce::jmin (walk.total, position + 4 + size));
                else if (type == 6)
                    readFlacPicture (stream, position + 4, juce::jmin (walk.total, position + 4 + size), walk.found);
            }
            else
            {
                readWhole += size;
            }
        }

        if (last)
            break;

        position += 4 + size;
    }

    return std::move (walk.found);
}

/** An MP4's atoms (QuickTime's too): where the metadata that FFmpeg reads
    item by item, each whole, lives (moov, trak, udta, meta, ilst), items
    past 1 MiB in all are shown to it as `free`, which it skips unread. */
class Mp4Walk
{
public:
    explicit Mp4Walk (juce::InputStream& streamToRead)
        : stream (streamToRead), total (stream.getTotalLength())
    {
    }

    /** The atoms from `from` to `end`; `inMetadata` within udta, meta or
        ilst, where everything is metadata. */
    void walk (juce::int64 from, juce::int64 end, bool inMetadata, int depth)
    {
        for (int i = 0; i < maxChunks && from + 8 <= end && depth < 8; ++i)
        {
            Id type;

            if (! stream.setPosition (from))
                return;

            auto size = (juce::int64) (uint32_t) stream.readIntBigEndian();

            if (! readId (stream, type))
                return;

            auto header = (juce::int64) 8;

            if (size == 1)
            {
                size = stream.readInt64BigEndian();
                header = 16;
            }
            else if (size == 0)
            {
                size = end - from;
            }

            if (size < header || size > end - from)
                return;

            const bool isMetadata = isOneOf (type, { "udta", "meta", "ilst" });

            if (isMetadata || is (type, "moov") || is (type, "trak"))
            {
                auto children = from + header;

                // An ISO meta is a full box: a version and flags come first.
                if (is (type, "meta") && stream.setPosition (children) && stream.readInt() == 0)
                    children += 4;

                walk (children, from + size, isMetadata, depth + 1);
            }
            else if (inMetadata)
            {
                if (size > MetadataChunks::maxChunkBytes - metadataBytes)
                {
                    found.shown.emplace_back (from + 4, "free");

                    // The cover's bytes follow its data atom's type and locale.
                    Id dataType;

                    if (is (type, "covr") && size >= header + 16 && stream.setPosition (from + header))
                        if (const auto dataSize = (juce::int64) (uint32_t) stream.readIntBigEndian(); readId (stream, dataType) && is (dataType, "data") && dataSize > 16 && dataSize <= size - header)
                            found.offerCover (from + header + 16, dataSize - 16, true);
                }
                else
                    metadataBytes += size;
            }

            from += size;
        }
    }

    juce::InputStream& stream;
    const juce::int64 total;
    MetadataChunks::Found found;
    juce::int64 metadataBytes = 0;
};

/** A DSF file's ID3v2 tag is where its header's metadata offset says,
    and FFmpeg reads it whole: too large, the offset reads as 0, none. */
MetadataChunks::Found scanDsf (juce::InputStream& stream)
{
    constexpr juce::int64 tagOffsetAt = 20;
    MetadataChunks::Found found;

    if (! stream.setPosition (tagOffsetAt))
        return found;

    const auto tagAt = stream.readInt64();

    if (tagAt > 0 && tagAt < stream.getTotalLength() && skipId3v2 (stream, tagAt) - tagAt > MetadataChunks::maxChunkBytes)
        found.shown.emplace_back (tagOffsetAt, std::string (8, '\0'));

    return found;
}

/** The chunks of a DSDIFF file that FFmpeg reads whole (DIIN, COMT, the
    IFF text chunks, an ID3 chunk in PROP), where too large: hidden, their
    tags dropped. Chunk sizes are 64-bit, big-endian. */
MetadataChunks::Found scanDsdiff (juce::InputStream& stream)
{
    MetadataChunks::Found found;
    const auto total = stream.getTotalLength();

    const auto walk = [&] (juce::int64 position, juce::int64 end, bool inProperties, const auto& self) -> void
    {
        for (int i = 0; i < maxChunks && position + 12 <= end; ++i)
        {
            Id id;

            if (! stream.setPosition (position) || ! readId (stream, id))
                return;

            const auto size = stream.readInt64BigEndian();

            if (size < 0 || size > total)
                return;

            if (! inProperties && is (id, "PROP"))
                self (position + 16, juce::jmin (end, position + 12 + size), true, self);
            else if ((inProperties ? is (id, "ID3 ") : isOneOf (id, { "DIIN", "COMT", "ANNO", "TEXT", "AUTH", "NAME", "(c) " }))
                     && size > MetadataChunks::maxChunkBytes)
                found.hidden.push_back (position);

            position += 12 + size + (size & 1);
        }
    };

    walk (16, total, false, walk);
    return found;
}

bool isMp4 (juce::InputStream& stream)
{
    Id type;
    return stream.setPosition (4) && readId (stream, type) && isOneOf (type, { "ftyp", "moov", "mdat", "free", "skip", "wide" });
}
} // namespace

MetadataChunks::Found MetadataChunks::scan (juce::InputStream& stream, std::size_t maxValueBytes)
{
    Id form, type;

    // ID3v2 tags ahead of anything (an MP3, an ADTS or FLAC stream) that
    // FFmpeg would read frame by frame, each whole: too large, they are
    // not shown to it at all, and their tags dropped.
    const auto afterId3v2 = skipId3v2 (stream, 0);
    const auto skipped = afterId3v2 > maxChunkBytes && afterId3v2 <= stream.getTotalLength() ? afterId3v2 : 0;

    if (const bool flac = stream.setPosition (afterId3v2) && readId (stream, form) && is (form, "fLaC"); flac || afterId3v2 > 0)
    {
        auto found = flac ? scanFlac (stream, afterId3v2 + 4, maxValueBytes) : Found {};
        found.skipped = skipped;

        // Not shown to FFmpeg: their tags and pictures are read here.
        if (skipped > 0)
        {
            Walk walk (stream, maxValueBytes, false);
            walk.found = std::move (found);

            // One tag at a time: each stops where its own header says.
            for (juce::int64 from = 0; from < skipped;)
            {
                const auto next = skipId3v2 (stream, from, 1);

                if (next <= from)
                    break;

                walk.readId3 (from, next);
                from = next;
            }

            return std::move (walk.found);
        }
        return found;
    }

    if (isMp4 (stream))
    {
        Mp4Walk walk (stream);
        walk.walk (0, walk.total, false, 0);
        return std::move (walk.found);
    }

    if (! stream.setPosition (0) || ! readId (stream, form))
        return {};

    if (is (form, "DSD "))
        return scanDsf (stream);

    if (is (form, "FRM8"))
        return stream.setPosition (12) && readId (stream, type) && is (type, "DSD ") ? scanDsdiff (stream) : Found {};

    stream.readInt(); // the form's size: a placeholder in RF64 and BW64

    if (! readId (stream, type))
        return {};

    const bool aiff = is (form, "FORM") && (is (type, "AIFF") || is (type, "AIFC"));
    const bool hasDs64 = is (form, "RF64") || is (form, "BW64");

    if (! aiff && ! ((hasDs64 || is (form, "RIFF")) && is (type, "WAVE")))
        return {};

    Walk walk (stream, maxValueBytes, aiff);
    juce::int64 ds64DataSize = -1, listBytes = 0;
    juce::int64 position = 12;

    for (int i = 0; i < maxChunks && position + 8 <= walk.total; ++i)
    {
        Id id;

        if (! stream.setPosition (position) || ! readId (stream, id))
            break;

        auto size = walk.readSize();

        if (! aiff && is (id, "ds64") && size >= 16)
        {
            stream.readInt64(); // the form's size
            ds64DataSize = stream.readInt64();
        }
        else if (! aiff && is (id, "data"))
        {
            if (hasDs64 && size == 0xffffffff)
                size = ds64DataSize;

            // Sizes left open: the data runs to the end, and nothing follows.
            if (size <= 0 || size == 0xffffffff)
                break;
        }
        else if (aiff ? isOneOf (id, { "NAME", "AUTH", "(c) ", "ANNO", "ID3 " }) : isOneOf (id, { "LIST", "bext", "ID3 ", "id3 ", "cue ", "iXML", "axml" }))
        {
            const bool isList = ! aiff && is (id, "LIST");

            // FFmpeg reads a WAV's ID3 chunk for its pictures alone.
            if (! aiff && isOneOf (id, { "ID3 ", "id3 " }))
                walk.readId3 (position + 8, juce::jmin (walk.total, position + 8 + size));

            listBytes += isList ? size : 0;

            if (size > maxChunkBytes || (isList && listBytes > maxChunkBytes))
            {
                walk.found.hidden.push_back (position);
                Id listType;

                if (isList && size >= 4 && readId (stream, listType) && is (listType, "INFO"))
                    walk.readInfo (position + 12, juce::jmin (walk.total, position + 8 + size));
                else if (const auto* name = aiff ? nameOf (id, true) : nullptr; name != nullptr)
                    walk.keep (name, position + 8, size);
            }
        }

        position += 8 + size + (size & 1);
    }

    return std::move (walk.found);
}
