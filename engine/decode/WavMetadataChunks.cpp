#include "WavMetadataChunks.h"

#include <cstring>

namespace
{
// As many chunks as WavDataChunk walks; a file of more is no WAV anyone wrote.
constexpr int maxChunks = 4096;
constexpr int maxItems = 4096;

bool readId (juce::InputStream& stream, char (&id)[4])
{
    return stream.read (id, 4) == 4;
}

bool is (const char (&id)[4], const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

/** The chunks FFmpeg's WAV demuxer allocates and reads whole. */
bool isReadWhole (const char (&id)[4])
{
    for (const auto* name : { "LIST", "bext", "ID3 ", "id3 ", "cue ", "iXML", "axml" })
        if (is (id, name))
            return true;

    return false;
}

/** FFmpeg's names of the INFO items InputTags keeps. */
const char* nameOf (const char (&id)[4])
{
    static const std::pair<const char*, const char*> names[] = {
        { "INAM", "title" },
        { "IART", "artist" },
        { "IPRD", "album" },
        { "ICRD", "date" },
        { "IGNR", "genre" },
        { "ITRK", "track" },
        { "IPRT", "track" },
        { "ICMT", "comment" },
    };

    for (const auto& [item, name] : names)
        if (is (id, item))
            return name;

    return nullptr;
}

/** The items of a LIST/INFO chunk whose items run from `from` to `end`,
    read no further than the caps. */
void readInfo (juce::InputStream& stream, juce::int64 from, juce::int64 end, std::size_t maxValueBytes, WavMetadataChunks::Found& found, std::size_t& kept)
{
    auto position = from;

    for (int i = 0; i < maxItems && position + 8 <= end && kept < WavMetadataChunks::maxInfoBytes; ++i)
    {
        char id[4];

        if (! stream.setPosition (position) || ! readId (stream, id))
            return;

        const auto size = (juce::int64) (uint32_t) stream.readInt();
        const auto* name = nameOf (id);
        bool taken = false;

        for (const auto& [existing, value] : found.tags)
            taken = taken || (name != nullptr && existing == name);

        if (name != nullptr && ! taken)
        {
            const auto wanted = (std::size_t) juce::jmin (size, end - position - 8, (juce::int64) maxValueBytes, (juce::int64) (WavMetadataChunks::maxInfoBytes - kept));
            std::string value (wanted, '\0');

            if (wanted > 0 && stream.read (value.data(), (int) wanted) != (int) wanted)
                return;

            // Values end at their terminating zero, as FFmpeg reads them.
            value.resize (std::strlen (value.c_str()));
            kept += value.size();

            if (! value.empty())
                found.tags.emplace_back (name, std::move (value));
        }

        position += 8 + size + (size & 1);
    }
}
} // namespace

WavMetadataChunks::Found WavMetadataChunks::scan (juce::InputStream& stream, std::size_t maxValueBytes)
{
    Found found;
    const auto total = stream.getTotalLength();
    char form[4], type[4];

    if (! stream.setPosition (0) || ! readId (stream, form))
        return found;

    stream.readInt(); // the form's size: a placeholder in RF64 and BW64

    if (! readId (stream, type) || ! is (type, "WAVE"))
        return found;

    const bool hasDs64 = is (form, "RF64") || is (form, "BW64");

    if (! hasDs64 && ! is (form, "RIFF"))
        return found;

    juce::int64 ds64DataSize = -1, listBytes = 0;
    juce::int64 position = 12;
    std::size_t kept = 0;

    for (int i = 0; i < maxChunks && position + 8 <= total; ++i)
    {
        char id[4];

        if (! stream.setPosition (position) || ! readId (stream, id))
            break;

        auto size = (juce::int64) (uint32_t) stream.readInt();

        if (is (id, "ds64") && size >= 16)
        {
            stream.readInt64(); // the form's size
            ds64DataSize = stream.readInt64();
        }
        else if (is (id, "data"))
        {
            if (hasDs64 && size == 0xffffffff)
                size = ds64DataSize;

            // Sizes left open: the data runs to the end, and nothing follows.
            if (size <= 0 || size == 0xffffffff)
                break;
        }
        else if (isReadWhole (id))
        {
            const bool isList = is (id, "LIST");
            listBytes += isList ? size : 0;

            if (size > maxChunkBytes || (isList && listBytes > maxChunkBytes))
            {
                found.hidden.push_back (position);
                char listType[4];

                if (isList && size >= 4 && readId (stream, listType) && is (listType, "INFO"))
                    readInfo (stream, position + 12, juce::jmin (total, position + 8 + size), maxValueBytes, found, kept);
            }
        }

        position += 8 + size + (size & 1);
    }

    return found;
}
