#pragma once

#include "FlacFrameHeader.h"
#include "RegularFileStream.h"

#include <juce_core/juce_core.h>

struct AVBufferRef;
struct AVPacket;

/** Cuts a stretch of a FLAC file into its frames without FFmpeg's parser,
    which costs a fifth of decoding: reading the raw bytes, it takes a frame
    only when its header is valid, the next frame's header (by its number)
    follows, and the frame's CRC-16 comes out 0 exactly there, or at the
    end of the file. A last frame followed by other bytes (a tag) is handed
    on to the end of the file with its CRC left to the decoder
    (endsUnchecked), unless a frame header parses anywhere in it after its
    own. Anything else it does not guess about: it reports the
    frame unverified, and the caller has the file decoded the usual way.
    The work it does for a stretch is bounded by the stretch and a few
    frames' worth of bytes, whatever the bytes hold.

    Each frame comes as a packet that refers to the reader's buffer. After
    it in memory come the next frame's bytes, or at the end of what was read
    the zeros of FFmpeg's padding; FFmpeg's FLAC decoder reads no further
    than the frame's own length says.

    Threads: one thread at a time. */
class FlacFrameReader
{
public:
    /** `framesStart`: where the first frame begins. `maxFrameBytes`: the
        most one frame of this stream may take. `minFrameBytes`: the least
        one takes but the last, as the stream says (0: not known): where the
        end of a frame is looked for first. If the stream says wrong, that
        costs time, not frames. */
    FlacFrameReader (const juce::File& file, juce::int64 framesStart, std::size_t maxFrameBytes, std::size_t minFrameBytes = 0);
    ~FlacFrameReader();

    enum class Result
    {
        frame,
        end, // no more frames begin before the stretch's end
        unverified // not a frame the rules above accept (or not readable)
    };

    /** Starts on the stretch of frames that begin in [from, to): from the
        first frame that begins at or after `from` (right at `from` if that
        is the start of the frames). `to` may be past the end of the file. */
    Result start (juce::int64 from, juce::int64 to);

    /** Where the stretch's first frame begins, and where the frame after
        its last one begins (or the end of the file): valid once next() has
        said end. */
    juce::int64 getFirstFrameByte() const noexcept { return firstFrameStart; }
    juce::int64 getNextFrameByte() const noexcept { return frameEnd; }

    /** True for a last frame that runs into other bytes (a tag): it is
        handed on to the end of the file, its CRC left to the decoder. */
    bool endsUnchecked() const noexcept { return uncheckedEnd; }

    /** The header of the frame next() gives next (after start() said
        frame). */
    const FlacFrameHeader& getHeader() const noexcept { return header; }

    /** Fills `packet` with the next frame. */
    Result next (AVPacket& packet);

private:
    bool fill (juce::int64 upTo);
    const std::uint8_t* at (juce::int64 position) const noexcept;
    enum class Search
    {
        found,
        notFound,
        unverified
    };

    Result findEnd();
    bool holdsHeader (juce::int64 from, juce::int64 to) const noexcept;
    Search searchEnd (juce::int64 from, juce::int64 limit);

    std::unique_ptr<RegularFileStream> stream;
    const juce::int64 framesStart, fileEnd;
    const std::size_t maxFrameBytes, minFrameBytes, capacity;

    AVBufferRef* buffer = nullptr;
    juce::int64 bufferStart = 0, bufferEnd = 0; // file positions of the bytes held
    bool failed = false, haveFrame = false, uncheckedEnd = false;

    juce::int64 frameStart = 0, frameEnd = 0, stretchEnd = 0, firstFrameStart = -1;
    FlacFrameHeader header, nextHeader;

    JUCE_DECLARE_NON_COPYABLE (FlacFrameReader)
};
