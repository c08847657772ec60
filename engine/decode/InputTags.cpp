#include "InputTags.h"

extern "C"
{
#include <libavformat/avformat.h>
}

namespace
{
struct TagName
{
    const char* name; // ours, and FFmpeg's where it has one
    const char* others[3] {}; // as formats without FFmpeg's name hold it
};

// FFmpeg's dictionaries compare names without case: "bpm" finds a Vorbis
// comment's BPM as well.
const TagName tagNames[] = {
    { "title", {} },
    { "artist", {} },
    { "album", {} },
    { "album_artist", { "albumartist", "album artist" } },
    { "date", {} },
    { "genre", {} },
    { "track", {} },
    { "disc", { "discnumber" } },
    { "comment", {} },
    { "composer", {} },
    { "bpm", { "TBPM", "tmpo" } },
    { "key", { "TKEY", "initialkey" } },
};

// A total kept apart from its number (Vorbis comments' TRACKTOTAL) is
// joined to it, as ID3 and MP4 hold them.
const TagName totalNames[] = {
    { "track", { "tracktotal", "totaltracks" } },
    { "disc", { "disctotal", "totaldiscs" } },
};

const char* findValue (const AVFormatContext& container, const AVStream& stream, const std::vector<std::pair<std::string, std::string>>& more, const char* name)
{
    for (auto* dictionary : { stream.metadata, container.metadata })
        if (const auto* entry = av_dict_get (dictionary, name, nullptr, 0); entry != nullptr && *entry->value != 0)
            return entry->value;

    for (const auto& [moreName, value] : more)
        if (juce::String (moreName).equalsIgnoreCase (name) && ! value.empty())
            return value.c_str();

    return nullptr;
}
} // namespace

juce::StringPairArray InputTags::read (const AVFormatContext& container, const AVStream& stream, const std::vector<std::pair<std::string, std::string>>& more)
{
    juce::StringPairArray tags;

    for (const auto& tag : tagNames)
    {
        auto* value = findValue (container, stream, more, tag.name);

        for (auto* other : tag.others)
            if (value == nullptr && other != nullptr)
                value = findValue (container, stream, more, other);

        if (value != nullptr)
            tags.set (tag.name, makeValidUtf8 (value));
    }

    for (const auto& [name, others] : totalNames)
    {
        const auto number = tags[name];

        if (number.isEmpty() || number.containsChar ('/'))
            continue;

        for (const auto* other : others)
            if (const auto* total = other != nullptr ? findValue (container, stream, more, other) : nullptr)
            {
                const auto text = makeValidUtf8 (total, 64).trim();

                if (text.isNotEmpty())
                    tags.set (name, number.trim() + "/" + text);

                break;
            }
    }

    return tags;
}
// Tag text as it is in the file may be anything (APE and RIFF tags are raw
// bytes); JUCE's strings assume valid UTF-8 and read past the end of
// anything else.
juce::String InputTags::makeValidUtf8 (const char* text, std::size_t maxBytes)
{
    juce::MemoryOutputStream valid;
    const auto* bytes = reinterpret_cast<const uint8_t*> (text);

    // Each step writes at most 3 bytes (U+FFFD) or 4 (a character of 4).
    for (size_t i = 0; bytes[i] != 0 && valid.getDataSize() + 4 <= maxBytes;)
    {
        const auto lead = bytes[i];
        int length = 0;
        uint32_t lowest = 0, value = 0;

        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xe0) == 0xc0)
            length = 2, lowest = 0x80, value = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, lowest = 0x800, value = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, lowest = 0x10000, value = lead & 0x07u;

        bool wellFormed = length > 0;

        for (int k = 1; wellFormed && k < length; ++k)
        {
            const auto next = bytes[i + (size_t) k]; // the terminating zero fails the test
            wellFormed = (next & 0xc0) == 0x80;
            value = (value << 6) | (next & 0x3fu);
        }

        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        if (wellFormed && length > 1)
            wellFormed = value >= lowest && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);

        if (wellFormed)
        {
            valid.write (bytes + i, (size_t) length);
            i += (size_t) length;
        }
        else
        {
            valid.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }

    return juce::String::fromUTF8 (static_cast<const char*> (valid.getData()), (int) valid.getDataSize());
}
