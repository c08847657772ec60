#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

/** The chunks of a WAV or AIFF file that FFmpeg's demuxers read whole into
    memory (WAV: LIST, bext, ID3, cue, iXML, axml; AIFF: NAME, AUTH, (c),
    ANNO, ID3) where they are too large for that: a 400 MB comment would
    cost its size two or three times over. Those are hidden from FFmpeg
    (FfmpegFileInput::hideChunkAt), and the tags they hold (a WAV's
    LIST/INFO items, an AIFF's NAME and ANNO) read here instead, each value
    cut to `maxValueBytes` and all of them to maxTagBytes.

    The same for a FLAC file's metadata blocks that FFmpeg reads whole
    (SEEKTABLE, VORBIS_COMMENT, CUESHEET, PICTURE): those past 1 MiB in
    all are shown to FFmpeg as PADDING, which it skips unread, and the
    tags of a VORBIS_COMMENT read here. An MP4's metadata items (in moov, trak,
    udta, meta, ilst) past 1 MiB in all are shown to FFmpeg as `free`
    atoms, and their tags dropped (not a `covr`'s picture: see cover); ID3v2
    tags at the start of any file, over 1 MiB in all, are not shown to
    FFmpeg, their tags read here (Id3Frames); a DSF file's ID3v2 tag over
    1 MiB, whose offset in the header FFmpeg is shown as 0, is dropped;
    a DSDIFF file's DIIN, COMT, text and ID3 chunks over 1 MiB are hidden
    as a WAV's are.

    Pure functions: callable from any thread. */
class MetadataChunks
{
public:
    /** Chunks of these kinds up to this size are FFmpeg's to read; so are
        a WAV's LIST chunks only while they total no more. */
    static constexpr juce::int64 maxChunkBytes = 1 << 20;

    /** The most bytes of tag values kept from hidden chunks. */
    static constexpr std::size_t maxTagBytes = 1 << 20;

    struct Found
    {
        /** Where each chunk to hide begins (its id), in file order. */
        std::vector<juce::int64> hidden;

        /** Bytes FFmpeg is shown instead of the file's (a FLAC block's
            type, an MP4 atom's), where they begin. */
        std::vector<std::pair<juce::int64, std::string>> shown;

        /** The bytes at the start that FFmpeg is not shown: ID3v2 tags
            over maxChunkBytes in all, where only tags are. */
        juce::int64 skipped = 0;

        /** Tags of the hidden chunks, under FFmpeg's names ("title",
            "comment"...), as the raw bytes the file holds up to the first
            zero; and those of a WAV's ID3 chunk, hidden or not (FFmpeg
            does not read them), as UTF-8 (Id3Frames); the first of each
            name. */
        std::vector<std::pair<std::string, std::string>> tags;

        /** Where the bytes of a picture hidden from FFmpeg lie (a FLAC
            PICTURE's, an MP4 `covr`'s, an APIC frame's of an ID3 chunk or
            of ID3v2 tags at the start): the front cover, else the first;
            `size` -1 where there is none. */
        struct Picture
        {
            juce::int64 at = 0, size = -1;
            bool front = false;
        };

        Picture cover;

        /** Keeps the picture at `at` unless a front cover is kept already. */
        void offerCover (juce::int64 at, juce::int64 size, bool front)
        {
            if (size > 0 && (cover.size < 0 || (front && ! cover.front)))
                cover = { at, size, front };
        }
    };

    /** Walks the chunks of a RIFF, RF64 or BW64 WAVE file, or of an AIFF or
        AIFC file, or the metadata blocks of a FLAC file (after an ID3v2
        tag, if one comes first), or the atoms of an MP4 or QuickTime
        file, or the header of a DSF file, or the chunks of a DSDIFF file;
        finds nothing in anything else. */
    static Found scan (juce::InputStream& stream, std::size_t maxValueBytes);
};
