/*
 * Connects vorbisfile to a juce::InputStream through C callbacks that get the stream as their
 * opaque pointer. open() has to succeed before read(), and it records the channel count and rate
 * that read() holds every later link to. The decoding position lives in vorbisfile, so a read()
 * after seek() continues from the new frame.
 */
#include "VorbisBlockDecoder.h"

VorbisBlockDecoder::VorbisBlockDecoder (std::unique_ptr<juce::InputStream> source, int numChannelsToDecode)
    : input (std::move (source)),
      numChannels (numChannelsToDecode)
{
}

VorbisBlockDecoder::~VorbisBlockDecoder()
{
    if (isOpen)
        ov_clear (&file);
}

bool VorbisBlockDecoder::open()
{
    // No close callback: the stream belongs to input, so ov_clear must not close it.
    ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };

    if (ov_open_callbacks (input.get(), &file, nullptr, 0, callbacks) != 0)
        return false;

    // Set before the remaining checks, so the destructor also clears a file that opened but is
    // then refused.
    isOpen = true;
    const auto* info = ov_info (&file, -1);

    if (info == nullptr)
        return false;

    streamChannels = info->channels;
    streamRate = info->rate;
    totalFrames = (juce::int64) ov_pcm_total (&file, -1);
    // Surplus stream channels are accepted, and read() drops them; a negative total is
    // vorbisfile's error code.
    return totalFrames >= 0 && streamChannels >= numChannels;
}

int VorbisBlockDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    // One ov_read_float call may give fewer frames than asked for, so only the end of the stream
    // makes the result short.
    while (done < maxFrames)
    {
        float** pcm = nullptr;
        int link = 0;
        const auto numRead = ov_read_float (&file, &pcm, maxFrames - done, &link);

        if (numRead == 0)
            break;

        // An error fails the whole call, including frames already copied to dest.
        if (numRead < 0)
            return -1;

        // A chained stream whose layout changes cannot go on in one output.
        const auto* info = ov_info (&file, link);

        if (info == nullptr || info->channels != streamChannels || info->rate != streamRate)
            return -1;

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (pcm[ch], numRead, dest[ch] + done);

        done += (int) numRead;
    }

    return done;
}

bool VorbisBlockDecoder::canSeek() const
{
    auto& vorbisFile = const_cast<OggVorbis_File&> (file);
    // pcmlengths holds a start and a length per link, so element 0 is the first link's starting
    // sample.
    return isOpen && ov_seekable (&vorbisFile) != 0 && ov_streams (&vorbisFile) == 1 && file.pcmlengths != nullptr && file.pcmlengths[0] == 0;
}

bool VorbisBlockDecoder::seek (juce::int64 frame)
{
    return canSeek() && frame >= 0 && frame <= totalFrames && ov_pcm_seek (&file, (ogg_int64_t) frame) == 0;
}

size_t VorbisBlockDecoder::readCallback (void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;

    // The 1 MiB cap keeps the byte count within int; vorbisfile asks again after a short read.
    const auto numRead = static_cast<juce::InputStream*> (source)->read (buffer, (int) juce::jmin (size * count, (size_t) 1 << 20));
    return numRead > 0 ? (size_t) numRead / size : 0;
}

int VorbisBlockDecoder::seekCallback (void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (source);

    // setPosition takes absolute offsets: -10 from the end of 1000 bytes becomes 990.
    if (whence == SEEK_CUR)
        offset += stream->getPosition();
    else if (whence == SEEK_END)
        offset += stream->getTotalLength();

    return stream->setPosition (offset) ? 0 : -1;
}

long VorbisBlockDecoder::tellCallback (void* source)
{
    return (long) static_cast<juce::InputStream*> (source)->getPosition();
}
