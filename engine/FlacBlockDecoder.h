#pragma once

#include "BlockDecoder.h"

#include <FLAC/stream_decoder.h>

/** Decodes FLAC with libFLAC directly. JUCE's reader ignores decoder errors
    and pads missing frames with silence; this one reports both as damage,
    so a truncated or corrupt file is never passed off as converted. */
class FlacBlockDecoder : public BlockDecoder
{
public:
    FlacBlockDecoder (std::unique_ptr<juce::InputStream> source, int numChannelsToDecode);
    ~FlacBlockDecoder() override;

    /** Reads the metadata; false when the stream cannot be decoded.
        lengthIfUnknown is used when STREAMINFO leaves the total out. */
    bool open (juce::int64 lengthIfUnknown);

    juce::int64 getLengthInFrames() const override { return totalFrames; }
    int read (float* const* dest, int maxFrames) override;

private:
    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* clientData);
    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData);
    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* clientData);
    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* clientData);
    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* clientData);
    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* clientData);
    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData);
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* clientData);

    std::unique_ptr<juce::InputStream> input;
    FLAC__StreamDecoder* decoder = nullptr;
    int numChannels;
    unsigned streamChannels = 0, streamBits = 0;
    juce::int64 totalFrames = 0;
    bool damaged = false, ended = false;

    // One decoded frame, handed out across read() calls.
    juce::HeapBlock<float> pending;
    int pendingCapacity = 0, pendingStart = 0, pendingEnd = 0;

    JUCE_DECLARE_NON_COPYABLE (FlacBlockDecoder)
};
