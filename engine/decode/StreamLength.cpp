#include "StreamLength.h"

#include "AiffSoundChunk.h"
#include "DsdDataChunk.h"
#include "OggStreamEnd.h"
#include "VocBlocks.h"
#include "WavDataChunk.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace
{
// Lossy codecs may end up to about a frame short of what the container
// counts (a frame the decoder keeps for its overlap, an info frame).
constexpr juce::int64 lossyTolerance = 4096;

// Beyond any real file; estimates from crafted headers can be absurd.
constexpr juce::int64 largest = (juce::int64) 1 << 50;
} // namespace

StreamLength::StreamLength (const InputFormatTable::Container& container,
                            const AVFormatContext& context,
                            const AVStream& stream,
                            double sampleRate,
                            int firstFrameSamples,
                            juce::int64 fileSize,
                            juce::int64 soundBytes)
{
    const auto& parameters = *stream.codecpar;
    const AVRational perSample { 1, juce::jmax (1, (int) sampleRate) };

    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        estimate = juce::jmin (largest, (juce::int64) av_rescale_q (stream.duration, stream.time_base, perSample));
    else if (context.duration > 0)
        estimate = juce::jmin (largest, (juce::int64) av_rescale_q (context.duration, AV_TIME_BASE_Q, perSample));
    else if (parameters.bit_rate > 0)
        estimate = (juce::int64) juce::jmin ((double) largest, (double) fileSize * 8.0 / (double) parameters.bit_rate * sampleRate);

    if (! container.exactLength || stream.duration == AV_NOPTS_VALUE || stream.duration <= 0)
        return;

    declared = estimate;

    const auto* descriptor = avcodec_descriptor_get (parameters.codec_id);
    tolerance = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSLESS) != 0 ? 0 : lossyTolerance;

    // FFmpeg reads a CAF file's length as packets times the frames in one,
    // though the last packet of ALAC holds fewer. Blocks of one size have
    // no overlap to lose: at most the last, cut short, is missing.
    if (container.countsWholePackets && firstFrameSamples > 0)
        tolerance = juce::jmax (tolerance, (juce::int64) firstFrameSamples - 1);
    else if (hasFixedBlocks (parameters.codec_id) && firstFrameSamples > 0)
        tolerance = firstFrameSamples;

    if (hasFixedBlocks (parameters.codec_id))
        readLastBlock (parameters, soundBytes);

    // An MP4 edit list and an Ogg stream's last granule state where the
    // audio ends; FFmpeg leaves the encoder's padding of MP4 in, and its own
    // end trim of Ogg Vorbis cuts into files other encoders wrote. An Ogg
    // granule counts the Opus pre-skip, an edit list does not.
    switch (container.heardLength)
    {
        case InputFormatTable::HeardLength::fromCodec:
            break;
        case InputFormatTable::HeardLength::editList:
            framesToDeliver = declared;
            break;
        case InputFormatTable::HeardLength::granule:
            framesToDeliver = declared - juce::jmax (0, parameters.initial_padding);
            ignoreEndTrim = true;
            break;
    }
}

void StreamLength::readLastBlock (const AVCodecParameters& parameters, juce::int64 soundBytes)
{
    // The frames of the whole blocks the sound data holds: a block cut
    // short is passed over, and nothing more can be decoded.
    const auto blockBytes = parameters.block_align;
    const auto perBlock = blockBytes > 0 ? (juce::int64) av_get_audio_frame_duration2 (const_cast<AVCodecParameters*> (&parameters), blockBytes) : 0;

    if (soundBytes < 0 || perBlock <= 0)
        return;

    const auto held = soundBytes / blockBytes * perBlock;
    const auto endsInLastBlock = [&] (juce::int64 count)
    { return count > held - perBlock && count <= held; };

    // A count that fits neither way is left as it was: a file cut short
    // (more than the data holds) or a count that is no length at all (less
    // than the blocks before the last), whose blocks are then the audio.
    if (endsInLastBlock (declared))
        framesToDeliver = declared;
    else if (declared > held && declared % perBlock == 0 && endsInLastBlock (declared / perBlock))
        estimate = declared = framesToDeliver = declared / perBlock;
}

juce::int64 StreamLength::findSoundBytes (juce::InputStream& file)
{
    const auto wavBytes = WavDataChunk::findDataBytes (file);
    return wavBytes >= 0 ? wavBytes : AiffSoundChunk::findSoundBytes (file);
}

bool StreamLength::hasFixedBlocks (int codecId)
{
    const auto codec = (AVCodecID) codecId;
    return codec == AV_CODEC_ID_GSM || codec == AV_CODEC_ID_GSM_MS || (codec >= AV_CODEC_ID_ADPCM_IMA_QT && codec < AV_CODEC_ID_AMR_NB);
}

bool StreamLength::endsWhereItMust (InputFormatTable::StreamEnd end, juce::InputStream& file)
{
    switch (end)
    {
        case InputFormatTable::StreamEnd::unchecked:
            return true;
        case InputFormatTable::StreamEnd::lastOggPage:
            return OggStreamEnd::isComplete (file);
        case InputFormatTable::StreamEnd::wavDataChunk:
            return WavDataChunk::findDeclaredEnd (file) <= file.getTotalLength();
        case InputFormatTable::StreamEnd::aiffSoundChunk:
            return AiffSoundChunk::findDeclaredEnd (file) <= file.getTotalLength();
        case InputFormatTable::StreamEnd::dsdData:
            return DsdDataChunk::isWhole (file);
        case InputFormatTable::StreamEnd::vocBlocks:
            return VocBlocks::findDeclaredEnd (file) <= file.getTotalLength();
    }

    return true;
}
