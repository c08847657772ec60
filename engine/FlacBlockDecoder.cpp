/*
 * Pulls FLAC audio out of an input stream as float samples. open() sets up libFLAC and runs it
 * through the metadata, which fills in the stream's format; it has to succeed before read() is
 * used. From then on read() asks libFLAC for one step at a time, the write callback leaves the
 * decoded frame in a shared buffer, and read() copies it out in whatever portions the caller
 * wants. Damage found on the way sets a flag that is never cleared and turns the result of read()
 * into -1.
 */
#include "FlacBlockDecoder.h"

FlacBlockDecoder::FlacBlockDecoder (std::unique_ptr<juce::InputStream> source, int numChannelsToDecode)
    : input (std::move (source)),
      numChannels (numChannelsToDecode)
{
}

FlacBlockDecoder::~FlacBlockDecoder()
{
    // Null when open() was never called. The input is still alive here, since members are
    // destroyed after this body.
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);
}

bool FlacBlockDecoder::open (juce::int64 lengthIfUnknown)
{
    decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return false;

    if (FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback, writeCallback, metadataCallback, errorCallback, this)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;

    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
        return false;

    if (totalFrames == 0)
        totalFrames = lengthIfUnknown;

    // Surplus channels are accepted, as writeCallback() copies just the first numChannels;
    // streamBits is still 0 if no STREAMINFO arrived.
    return streamChannels >= (unsigned) numChannels
           && streamBits > 0
           && ! damaged;
}

int FlacBlockDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    while (done < maxFrames)
    {
        if (pendingStart == pendingEnd)
        {
            if (ended || damaged)
                break;

            pendingStart = pendingEnd = 0;

            if (! FLAC__stream_decoder_process_single (decoder))
                damaged = true;
            else if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                ended = true;

            // A step may end without audio, so the loop goes back to test the buffer and the flags
            // again instead of copying.
            continue;
        }

        const auto numThisTime = juce::jmin (maxFrames - done, pendingEnd - pendingStart);

        // Channels lie one after another, pendingCapacity apart: with a capacity of 4096 and 100
        // frames already taken, channel 1 continues at index 4196.
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (pending.get() + ch * pendingCapacity + pendingStart, numThisTime, dest[ch] + done);

        pendingStart += numThisTime;
        done += numThisTime;
    }

    // Damage outranks frames already copied in this call; otherwise a count below maxFrames, down
    // to 0, means the stream has ended.
    return damaged ? -1 : done;
}

FLAC__StreamDecoderReadStatus FlacBlockDecoder::readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* clientData)
{
    auto& self = *static_cast<FlacBlockDecoder*> (clientData);
    // Capping the request at 1 MiB keeps the size_t within int; libFLAC accepts fewer bytes than
    // it asked for.
    const auto numRead = self.input->read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20));

    if (numRead < 0)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    *bytes = (size_t) numRead;
    return numRead == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                        : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacBlockDecoder::seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData)
{
    auto& self = *static_cast<FlacBlockDecoder*> (clientData);
    return self.input->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                          : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacBlockDecoder::tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* clientData)
{
    *offset = (FLAC__uint64) static_cast<FlacBlockDecoder*> (clientData)->input->getPosition();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacBlockDecoder::lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* clientData)
{
    *length = (FLAC__uint64) static_cast<FlacBlockDecoder*> (clientData)->input->getTotalLength();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacBlockDecoder::eofCallback (const FLAC__StreamDecoder*, void* clientData)
{
    return static_cast<FlacBlockDecoder*> (clientData)->input->isExhausted();
}

FLAC__StreamDecoderWriteStatus FlacBlockDecoder::writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* clientData)
{
    auto& self = *static_cast<FlacBlockDecoder*> (clientData);
    const auto& header = frame->header;

    // A frame that disagrees with STREAMINFO cannot be placed in the output.
    if (header.channels != self.streamChannels || header.bits_per_sample != self.streamBits)
    {
        self.damaged = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    const auto numFrames = (int) header.blocksize;

    // The buffer only grows, and its old contents may be dropped because read() requests a new
    // frame only when the last is used up.
    if (numFrames > self.pendingCapacity)
    {
        self.pendingCapacity = numFrames;
        self.pending.malloc ((size_t) self.numChannels * (size_t) numFrames);
    }

    // Maps full scale to -1..1: at 16 bits the factor is 2^-15, so -32768 becomes -1.0 and 16384
    // becomes 0.5.
    const auto scale = std::ldexp (1.0f, -(int) (self.streamBits - 1));

    for (int ch = 0; ch < self.numChannels; ++ch)
    {
        const auto* source = buffer[ch];
        auto* samples = self.pending.get() + ch * self.pendingCapacity;

        for (int i = 0; i < numFrames; ++i)
            samples[i] = (float) source[i] * scale;
    }

    self.pendingStart = 0;
    self.pendingEnd = numFrames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacBlockDecoder::metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    auto& self = *static_cast<FlacBlockDecoder*> (clientData);
    const auto& info = metadata->data.stream_info;
    self.streamChannels = info.channels;
    self.streamBits = info.bits_per_sample;
    self.totalFrames = (juce::int64) info.total_samples;
}

void FlacBlockDecoder::errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* clientData)
{
    // Lost sync, a bad header or a CRC mismatch: libFLAC would go on with
    // silence in place of the frame, which is exactly what must not happen.
    static_cast<FlacBlockDecoder*> (clientData)->damaged = true;
}
