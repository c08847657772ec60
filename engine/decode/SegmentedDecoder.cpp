#include "SegmentedDecoder.h"

#include <algorithm>

namespace
{
// Enough for a decoder to go on decoding ahead while the stretch before its
// own is still being finished.
constexpr size_t chunksPerWorker = 8;

// What the usual way decodes at a time, once it has taken over.
constexpr int usualBlockFrames = 8192;
} // namespace

SegmentedDecoder::SegmentedDecoder (std::vector<std::unique_ptr<FfmpegDecoder>> decoders, int channels, int framesPerChunk, std::function<std::unique_ptr<FfmpegDecoder>()> another)
    : length (decoders.front()->getStreamLength()),
      declaredFrames (length.getDeclared()),
      numChannels (channels),
      chunkFrames (framesPerChunk),
      openAnother (std::move (another))
{
    stretches = StretchSource::forStream (*decoders.front(), chunkFrames, openAnother);

    framesDecoded.assign (decoders.size(), 0);

    for (auto& decoder : decoders)
        workers.push_back (std::make_unique<Worker> (std::move (decoder), numChannels, chunkFrames));

    for (size_t i = 0; i < workers.size(); ++i)
        workers[i]->thread = std::thread ([this, i]
                                          { decodeStretches (i); });
}

SegmentedDecoder::Worker::Worker (std::unique_ptr<FfmpegDecoder> decoderToUse, int numChannels, int chunkFrames)
    : decoder (std::move (decoderToUse)),
      chunks (chunksPerWorker, [numChannels, chunkFrames] (Chunk& chunk)
              { chunk.samples.setSize (numChannels, chunkFrames); })
{
}

SegmentedDecoder::~SegmentedDecoder()
{
    stopWorkers();
}

void SegmentedDecoder::stopWorkers()
{
    for (auto& worker : workers)
        worker->chunks.abandon();

    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

void SegmentedDecoder::decodeStretches (size_t index)
{
    auto& worker = *workers[index];
    auto& decoder = *worker.decoder;
    const auto step = (juce::int64) workers.size();

    for (auto stretch = (juce::int64) index; stretch < stretches->getNumStretches(); stretch += step)
    {
        bool endsStream = false;
        const bool started = stretches->start (decoder, stretch, endsStream);
        auto firstSample = started ? decoder.getRangeFirstSample() : -1;
        auto firstByte = started ? decoder.getRangeFirstByte() : -1;
        const bool hasFrames = firstByte >= 0;

        for (;;)
        {
            auto* chunk = worker.chunks.takeEmpty();

            if (chunk == nullptr)
                return;

            const auto numFrames = started ? decoder.read (chunk->samples.getArrayOfWritePointers(), chunkFrames) : -1;
            chunk->numFrames = numFrames;
            chunk->endsStretch = numFrames < chunkFrames;
            chunk->endsStream = chunk->endsStretch && endsStream;
            chunk->firstSample = firstSample;
            chunk->firstByte = firstByte;
            chunk->nextByte = chunk->endsStretch && hasFrames ? decoder.getRangeNextByte() : -1;
            chunk->framesDecoded = decoder.getRangeFrames();
            chunk->endedOnError = chunk->endsStream && decoder.rangeEndedOnAnError();
            firstSample = firstByte = -1;

            if (! worker.chunks.handOver (*chunk) || numFrames < 0)
                return;

            if (numFrames < chunkFrames && endsStream)
                return;

            if (numFrames < chunkFrames)
                break;
        }
    }
}

juce::int64 SegmentedDecoder::decodedInAll() const
{
    // As each thread's last chunk taken counted them: a stretch after the
    // end holds nothing.
    juce::int64 decoded = 0;

    for (auto frames : framesDecoded)
        decoded += frames;

    return decoded;
}

bool SegmentedDecoder::holdsDeclaredLength() const
{
    const auto decoded = decodedInAll();

    // Bytes after the last frame are no damage only once every frame
    // declared is there, as decoding whole has it.
    return decoded + (lengthMustBeWhole ? 0 : length.getTolerance()) >= declaredFrames;
}

int SegmentedDecoder::giveUp (FfmpegDecoder::Status why)
{
    // A failure with no reason given is still a failure.
    failure = why == FfmpegDecoder::Status::ok ? FfmpegDecoder::Status::damaged : why;
    finished = true;
    return -1;
}

int SegmentedDecoder::takeOver (float* const* dest, int maxFrames)
{
    if (usual == nullptr)
    {
        stopWorkers();

        const auto openUsual = [this]
        {
            usual = openAnother();
            const auto opened = usual != nullptr ? usual->open() : FfmpegDecoder::Status::cannotRead;

            if (opened == FfmpegDecoder::Status::ok && numChannels == 1)
                usual->setMixToMono();

            return opened != FfmpegDecoder::Status::ok || usual->getNumChannels() == numChannels ? opened : FfmpegDecoder::Status::formatChanges;
        };

        if (const auto opened = openUsual(); opened != FfmpegDecoder::Status::ok)
            return giveUp (opened);

        // FLAC goes on from the first sample not yet handed on; where it
        // cannot, and for MP3, whose frames lean on those before, what was
        // handed on is decoded again and dropped.
        if (delivered > 0 && usual->canResume())
        {
            if (usual->resumeAt (delivered))
                resumedUsual = true;
            else if (const auto reopened = openUsual(); reopened != FfmpegDecoder::Status::ok)
                return giveUp (reopened);
        }

        juce::AudioBuffer<float> scratch (numChannels, usualBlockFrames);

        for (auto toSkip = resumedUsual ? 0 : delivered; toSkip > 0;)
        {
            const auto numRead = usual->read (scratch.getArrayOfWritePointers(), (int) juce::jmin ((juce::int64) usualBlockFrames, toSkip));

            if (numRead <= 0)
                return giveUp (numRead < 0 ? usual->getFailure() : FfmpegDecoder::Status::damaged);

            toSkip -= numRead;
        }
    }

    const auto numRead = usual->read (dest, maxFrames);

    if (numRead < 0)
        return giveUp (usual->getFailure());

    finished = numRead == 0;
    return numRead;
}

void SegmentedDecoder::finishChunk()
{
    auto& chunk = *reading;
    readOffset = 0;
    framesDecoded[(size_t) (readStretch % (juce::int64) workers.size())] = chunk.framesDecoded;

    if (chunk.nextByte >= 0)
        nextByte = chunk.nextByte;

    lengthMustBeWhole = lengthMustBeWhole || chunk.endedOnError;

    if (chunk.endsStretch)
    {
        allTaken = chunk.endsStream;
        ++readStretch;
        atStretchStart = true;
    }

    readingFrom->chunks.giveBack();
    reading = nullptr;
    readingFrom = nullptr;
}

int SegmentedDecoder::readInPlace (const float* const*& frames, int maxFrames)
{
    // The chunk the last call gave out the end of goes back only now.
    if (reading != nullptr && readOffset == reading->numFrames)
        finishChunk();

    while (! finished)
    {
        // More frames than an exact declared length are damage, as decoding
        // whole finds: no other decoder would make them fewer.
        if (allTaken && usual == nullptr && length.isOverlong (decodedInAll()))
            return giveUp (FfmpegDecoder::Status::damaged);

        // Once every stretch is handed on, the stream must hold what it
        // declares, as the usual way counts it.
        bool useUsual = usual != nullptr || (allTaken && ! holdsDeclaredLength());

        if (! useUsual && ! allTaken && reading == nullptr)
        {
            readingFrom = workers[(size_t) (readStretch % (juce::int64) workers.size())].get();
            reading = &readingFrom->chunks.front();
        }

        // A stretch that cannot be decoded this way, or that does not go on
        // where the one before ended, by sample and by byte.
        if (! useUsual && reading != nullptr && readOffset == 0)
            useUsual = reading->numFrames < 0
                       || (atStretchStart && reading->firstSample >= 0 && reading->firstSample != delivered)
                       || (atStretchStart && reading->firstByte >= 0 && nextByte >= 0 && reading->firstByte != nextByte);

        if (useUsual)
        {
            if (usualBlock.getNumSamples() == 0)
                usualBlock.setSize (numChannels, usualBlockFrames);

            const auto numRead = takeOver (usualBlock.getArrayOfWritePointers(), juce::jmin (maxFrames, usualBlockFrames));

            if (numRead <= 0)
                return numRead;

            delivered += numRead;
            frames = usualBlock.getArrayOfReadPointers();
            return numRead;
        }

        if (reading == nullptr)
        {
            finished = true;
            break;
        }

        atStretchStart = false;
        const auto numThisTime = juce::jmin (maxFrames, reading->numFrames - readOffset);

        if (numThisTime == 0)
        {
            finishChunk();
            continue;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            inPlace[ch] = reading->samples.getReadPointer (ch, readOffset);

        frames = inPlace;
        readOffset += numThisTime;
        delivered += numThisTime;
        return numThisTime;
    }

    return 0;
}

int SegmentedDecoder::read (float* const* dest, int maxFrames)
{
    return readByCopying (dest, maxFrames, numChannels);
}
