#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The one table of the input files the program reads: each extension with
    the containers (FFmpeg demuxer names) its files may be, and where it
    matters the codecs they may carry. The drop filter, the Add dialog and
    the converter's extension check all read it.

    Pure data: callable from any thread. */
class InputFormatTable
{
public:
    struct Entry
    {
        const char* extension; // lower case, without the dot
        std::vector<const char*> demuxers; // FFmpeg short names, the first is tried when probing says nothing
        std::vector<const char*> codecs; // FFmpeg codec names; empty for any audio codec
        std::vector<const char*> signatures; // what the container's files start with, where fixed (at most 8 bytes are read)
    };

    static const std::vector<Entry>& getEntries();

    /** How a stream may be decoded in pieces on several threads, each piece
        giving the very samples that decoding it whole gives there. */
    enum class Pieces
    {
        none,
        flacFrames, // stretches of bytes: FLAC frames stand alone and carry a CRC
        packets // stretches of packets, each begun a few packets early
    };

    /** Where the audio as it should be heard ends, where the container says
        so itself rather than through the codec's padding. */
    enum class HeardLength
    {
        fromCodec, // the codec's own delay and padding, as FFmpeg reports them
        editList, // an MP4 edit list, which leaves the encoder's priming out
        granule // an Ogg stream's last granule, which counts an Opus pre-skip
    };

    /** Where a file of the container must end; FFmpeg's demuxers take a file
        cut there for one that ended. */
    enum class StreamEnd
    {
        unchecked,
        lastOggPage, // a whole page that closes the logical stream
        wavDataChunk, // where the data chunk's size says
        aiffSoundChunk, // where the sound data chunk's size says
        dsdData, // DSF or DSDIFF: where the DSD data's chunk says, holding all that the header counts
        vocBlocks // where its first block of samples says
    };

    /** The facts about a container (an FFmpeg demuxer) that decide how far
        its length can be trusted and how it is decoded. */
    struct Container
    {
        const char* demuxer;
        bool exactLength; // its header, tables or last page state the exact number of samples
        HeardLength heardLength;
        StreamEnd end;
        Pieces pieces;
        bool mayBeTargetForm; // a plain PCM stream in it may already be the output's form
        bool countsWholePackets; // its length counts whole packets, though the last may hold fewer frames
    };

    /** The facts about a demuxer of the table (FFmpeg's name for it, which
        may list several); nullptr for one outside it. */
    static const Container* findContainer (const char* demuxerName);

    /** The entry for a file name's extension, compared without regard to
        case; nullptr when the extension is not in the table. */
    static const Entry* findForFileName (const juce::String& fileName);

    /** True if some entry may hold this container (a demuxer's name as
        FFmpeg gives it, which may list several names). */
    static bool isKnownContainer (const char* demuxerName);

    /** True if the entry allows this container. */
    static bool allowsContainer (const Entry& entry, const char* demuxerName);

    /** True if the entry allows this codec. */
    static bool allowsCodec (const Entry& entry, const char* codecName);

    /** True if the bytes start with one of the entry's signatures: a file
        of that container, even if it cannot be opened. */
    static bool startsWithSignature (const Entry& entry, const void* data, size_t size);

    /** "*.wav;*.bwf;..." for file choosers. */
    static juce::String getWildcard();

    /** True if the file name ends in ".ext" for an extension of the table,
        in any case. */
    static bool isAcceptedFileName (const juce::String& fileName);
};
