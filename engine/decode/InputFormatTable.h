#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The one table of what the program reads. A file is read by its content:
    the demuxer FFmpeg's probe finds must be one of the containers here (an
    allow-list of audio-bearing containers, each with the facts that decide
    how far its length is trusted). The extensions do two jobs only: which
    files of a folder are taken (a folder of photos is never probed file by
    file) and the file dialogs' filters; and where probing finds nothing, the
    extension's container has a try.

    Pure data: callable from any thread. */
class InputFormatTable
{
public:
    struct Entry
    {
        const char* extension; // lower case, without the dot
        std::vector<const char*> demuxers; // FFmpeg short names, the first is tried when probing finds nothing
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
        its length can be trusted and how it is decoded. A container named
        alone gets the safe default: its length is a claim, what is decoded
        is counted. */
    struct Container
    {
        const char* demuxer;
        bool exactLength = false; // its header, tables or last page state the exact number of samples
        HeardLength heardLength = HeardLength::fromCodec;
        StreamEnd end = StreamEnd::unchecked;
        Pieces pieces = Pieces::none;
        bool mayBeTargetForm = false; // a plain PCM stream in it may already be the output's form
        bool countsWholePackets = false; // its length counts whole packets, though the last may hold fewer frames
    };

    /** The facts about a container the program reads (FFmpeg's name for a
        demuxer, which may list several); nullptr for any other demuxer,
        which is not read at all. */
    static const Container* findContainer (const char* demuxerName);

    /** The entry for a file name's extension, compared without regard to
        case; nullptr when the extension is not in the table. */
    static const Entry* findForFileName (const juce::String& fileName);

    /** True if the bytes start with one of the entry's signatures: a file
        of that container, even if it cannot be opened. */
    static bool startsWithSignature (const Entry& entry, const void* data, size_t size);

    /** "*.wav;*.bwf;..." for file choosers. */
    static juce::String getWildcard();

    /** True if the file name ends in ".ext" for an extension of the table,
        in any case: a file a folder's walk takes. */
    static bool isAcceptedFileName (const juce::String& fileName);
};
