#include "MetadataChunks.h"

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

    juce::InputStream& stream;
    const juce::int64 total;
    const std::size_t maxValueBytes;
    const bool aiff;
    MetadataChunks::Found found;
    std::size_t kept = 0;
};
} // namespace

MetadataChunks::Found MetadataChunks::scan (juce::InputStream& stream, std::size_t maxValueBytes)
{
    Id form, type;

    if (! stream.setPosition (0) || ! readId (stream, form))
        return {};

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
