#pragma once

#include "BlockDecoder.h"

#include <vorbis/vorbisfile.h>

/** Decodes Ogg Vorbis with vorbisfile directly. JUCE's reader turns holes in
    the stream into silence; this one reports them, and a stream that ends
    before its last granule position, as damage. */
class VorbisBlockDecoder : public BlockDecoder
{
public:
    VorbisBlockDecoder (std::unique_ptr<juce::InputStream> source, int numChannelsToDecode);
    ~VorbisBlockDecoder() override;

    /** Reads the headers; false when the stream cannot be decoded. */
    bool open();

    juce::int64 getLengthInFrames() const override { return totalFrames; }
    int read (float* const* dest, int maxFrames) override;

    /** Only a seekable stream of one link that starts at sample 0: across
        links the decoder starts afresh, and in a stream whose first granule
        position says it began earlier, vorbisfile's seeking does not land
        on the samples a straight read gives. */
    bool canSeek() const override;
    bool seek (juce::int64 frame) override;

private:
    static size_t readCallback (void* buffer, size_t size, size_t count, void* source);
    static int seekCallback (void* source, ogg_int64_t offset, int whence);
    static long tellCallback (void* source);

    std::unique_ptr<juce::InputStream> input;
    OggVorbis_File file;
    bool isOpen = false;
    int numChannels;
    int streamChannels = 0;
    long streamRate = 0;
    juce::int64 totalFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (VorbisBlockDecoder)
};
