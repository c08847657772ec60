#include "StreamLength.h"

#include "AiffSoundChunk.h"
#include "OggStreamEnd.h"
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
                            juce::int64 fileSize)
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
    }

    return true;
}
