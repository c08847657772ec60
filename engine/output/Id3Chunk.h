#pragma once

#include <juce_core/juce_core.h>

/** The `id3 ` chunk of an output WAV: an ID3v2.3 tag, which DJ software
    and music libraries read where they ignore LIST/INFO, holding the tags
    (TIT2 title, TPE1 artist, TALB album, TPE2 album_artist, TRCK track,
    TPOS disc, TYER and TDAT date, TCON genre, COMM comment, TCOM composer,
    TBPM bpm, TKEY key) and the front cover (APIC, its bytes unchanged,
    JPEG or PNG).

    Text is ISO-8859-1 where every character fits, else UTF-16 with a
    byte-order mark; no unsynchronisation, no extended header.

    Pure functions: callable from any thread. */
class Id3Chunk
{
public:
    /** The whole chunk (id, size, tag, a pad byte to an even size), or
        nothing where there are no tags and no cover. */
    static juce::MemoryBlock make (const juce::StringPairArray& tags, const juce::MemoryBlock& cover);

    /** "image/jpeg" or "image/png", by the picture's first bytes, or
        nullptr. */
    static const char* mimeTypeOf (const juce::MemoryBlock& picture) noexcept;
};
