/*
 * Turns named tags and a cover picture into one RIFF chunk that holds an ID3v2.3 tag. make()
 * gathers the frames first, because the chunk header and the tag header before them both state a
 * size. Each frame body is likewise built in its own stream, so that writeFrame() can put its
 * measured size in front. Nothing is kept between calls.
 */
#include "Id3Chunk.h"

#include <cstring>

namespace
{
void writeBigEndian (juce::MemoryOutputStream& out, uint32_t value)
{
    out.writeIntBigEndian ((int) value);
}

/** An encoding byte, then the text: ISO-8859-1 where it fits, else
    UTF-16 (little-endian, after its byte-order mark). `terminated` ends it
    with a zero of the encoding's width, as a string followed by another
    must be. */
void writeText (juce::MemoryOutputStream& out, const juce::String& text, bool withEncoding, bool latin1, bool terminated)
{
    if (withEncoding)
        out.writeByte (latin1 ? 0 : 1);

    if (latin1)
    {
        // The cast keeps only the low byte of a character, so the caller must have checked the
        // text with fitsLatin1() first.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            out.writeByte ((char) (uint8_t) p.getAndAdvance());

        if (terminated)
            out.writeByte (0);

        return;
    }

    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xfe);

    const auto utf16 = text.toUTF16();

    for (const auto* unit = utf16.getAddress(); *unit != 0; ++unit)
        out.writeShort ((short) *unit);

    if (terminated)
        out.writeShort (0);
}

// ISO-8859-1 is the first 256 code points: 0xe9 fits, while a single 0x20ac sends the whole text
// to UTF-16. Empty text fits.
bool fitsLatin1 (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() > 0xff)
            return false;

    return true;
}

// The size counts the body alone, without the ten bytes of id, size and flags before it. `id` must
// have four characters.
void writeFrame (juce::MemoryOutputStream& tag, const char* id, const juce::MemoryBlock& body)
{
    tag.write (id, 4);
    writeBigEndian (tag, (uint32_t) body.getSize()); // v2.3: a plain integer
    tag.writeShort (0); // no flags
    tag << body;
}

void writeTextFrame (juce::MemoryOutputStream& tag, const char* id, const juce::String& value)
{
    if (value.isEmpty())
        return;

    juce::MemoryOutputStream body;
    writeText (body, value, true, fitsLatin1 (value), false);
    writeFrame (tag, id, body.getMemoryBlock());
}

bool isDigits (const juce::String& text)
{
    // containsOnly() accepts an empty string too, hence the first test.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}
} // namespace

const char* Id3Chunk::mimeTypeOf (const juce::MemoryBlock& picture) noexcept
{
    const auto* bytes = static_cast<const uint8_t*> (picture.getData());
    const auto size = picture.getSize();

    // The size is tested before any byte is read, so an empty or very short block falls through to
    // nullptr.
    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return "image/jpeg";

    if (size >= 8 && std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8) == 0)
        return "image/png";

    return nullptr;
}

juce::MemoryBlock Id3Chunk::make (const juce::StringPairArray& tags, const juce::MemoryBlock& cover)
{
    // A tag is a name, not a document: as in LIST/INFO.
    const auto valueOf = [&tags] (const char* name)
    { return tags[name].substring (0, 4096).trim(); };

    juce::MemoryOutputStream frames;

    static const std::pair<const char*, const char*> textFrames[] = {
        { "title", "TIT2" },
        { "artist", "TPE1" },
        { "album", "TALB" },
        { "album_artist", "TPE2" },
        { "track", "TRCK" },
        { "disc", "TPOS" },
        { "genre", "TCON" },
        { "composer", "TCOM" },
        { "key", "TKEY" },
    };

    for (const auto& [name, id] : textFrames)
        writeTextFrame (frames, id, valueOf (name));

    // v2.3 keeps a date as a year (YYYY) and a day (DDMM).
    if (const auto date = valueOf ("date"); date.length() >= 4 && isDigits (date.substring (0, 4)))
    {
        writeTextFrame (frames, "TYER", date.substring (0, 4));

        // 2024-03-09 gives TYER 2024 and TDAT 0903; 2024-03 gives the year only.
        if (date.length() >= 10 && date[4] == '-' && date[7] == '-' && isDigits (date.substring (5, 7)) && isDigits (date.substring (8, 10)))
            writeTextFrame (frames, "TDAT", date.substring (8, 10) + date.substring (5, 7));
    }

    // Beats per minute as a whole number, as the frame holds them.
    if (const auto bpm = valueOf ("bpm"); bpm.isNotEmpty() && bpm.containsOnly ("0123456789.") && bpm.getDoubleValue() > 0)
        writeTextFrame (frames, "TBPM", juce::String (juce::roundToInt (bpm.getDoubleValue())));

    if (const auto comment = valueOf ("comment"); comment.isNotEmpty())
    {
        // One encoding byte serves both strings and stands before the language code, so
        // writeText() is told to leave it out. In UTF-16 even the empty description has its
        // byte-order mark: ff fe 00 00.
        const bool latin1 = fitsLatin1 (comment);
        juce::MemoryOutputStream body;
        body.writeByte (latin1 ? 0 : 1);
        body.write ("eng", 3);
        writeText (body, {}, false, latin1, true); // no description
        writeText (body, comment, false, latin1, false);
        writeFrame (frames, "COMM", body.getMemoryBlock());
    }

    // An empty cover, or a picture in another format, gets no frame.
    if (const auto* mime = mimeTypeOf (cover))
    {
        juce::MemoryOutputStream body;
        body.writeByte (0);
        body.write (mime, std::strlen (mime) + 1);
        body.writeByte (3); // the front cover
        body.writeByte (0); // no description
        body << cover;
        writeFrame (frames, "APIC", body.getMemoryBlock());
    }

    if (frames.getDataSize() == 0)
        return {};

    const auto size = (uint32_t) frames.getDataSize();

    juce::MemoryOutputStream chunk;
    chunk.write ("id3 ", 4);
    chunk.writeInt ((int) (10 + size));
    // The length is given because the zeros would end the string early. The tag size that follows
    // leaves out this ten-byte header: 300 bytes of frames become 00 00 02 2c, as 300 is 2 * 128 +
    // 44.
    chunk.write ("ID3\x03\x00\x00", 6);

    // Seven bits a byte.
    for (int shift = 21; shift >= 0; shift -= 7)
        chunk.writeByte ((char) ((size >> shift) & 0x7f));

    chunk << frames.getMemoryBlock();

    // Neither size counts the pad byte. The headers add an even number of bytes, so the frames
    // alone decide.
    if ((size & 1) != 0)
        chunk.writeByte (0);

    return chunk.getMemoryBlock();
}
