#include "SegmentedDecoder.h"

SegmentedDecoder::SegmentedDecoder (std::vector<std::unique_ptr<FfmpegDecoder>> decoders, int channels, int framesPerSegment)
    : declaredFrames (decoders.front()->getDeclaredFrames()),
      numChannels (channels),
      segmentFrames (framesPerSegment),
      numSegments (juce::jmax ((juce::int64) 1, (declaredFrames + framesPerSegment - 1) / framesPerSegment))
{
    for (auto& decoder : decoders)
    {
        auto worker = std::make_unique<Worker>();
        worker->decoder = std::move (decoder);
        worker->filling.samples.setSize (numChannels, segmentFrames);
        worker->ready.samples.setSize (numChannels, segmentFrames);
        workers.push_back (std::move (worker));
    }

    for (size_t i = 0; i < workers.size(); ++i)
        workers[i]->thread = std::thread ([this, i]
                                          { decodeSegments (i); });
}

SegmentedDecoder::~SegmentedDecoder()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        abandon = true;
    }

    changed.notify_all();

    for (auto& worker : workers)
        worker->thread.join();
}

bool SegmentedDecoder::handOver (Worker& worker)
{
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this, &worker]
                      { return abandon || ! worker.readyFull; });

        if (abandon)
            return false;

        std::swap (worker.filling, worker.ready);
        worker.readyFull = true;
    }

    changed.notify_all();
    return true;
}

void SegmentedDecoder::decodeSegments (size_t index)
{
    auto& worker = *workers[index];
    auto& decoder = *worker.decoder;
    const auto step = (juce::int64) workers.size();

    for (auto segment = (juce::int64) index; segment < numSegments; segment += step)
    {
        const auto start = segment * segmentFrames;
        const auto isLast = segment == numSegments - 1;
        const auto wanted = isLast ? declaredFrames - start : (juce::int64) segmentFrames;

        // The first decoder starts at the start; every other segment
        // begins with a seek.
        const bool positioned = segment == 0 || decoder.seekToFrame (start);
        juce::int64 delivered = 0;

        for (;;)
        {
            auto& chunk = worker.filling;
            auto numFrames = 0;

            if (positioned)
            {
                // A segment fills its chunk; the last one goes on to the end of
                // the stream, a chunk at a time.
                const auto toRead = isLast ? segmentFrames : (int) juce::jmin ((juce::int64) segmentFrames, wanted - delivered);
                numFrames = decoder.read (chunk.samples.getArrayOfWritePointers(), toRead);

                // Short of what the container declares: a file cut short.
                if (numFrames >= 0 && numFrames < toRead && delivered + numFrames < wanted)
                    numFrames = -1;
            }
            else
            {
                numFrames = -1;
            }

            if (numFrames > 0)
                delivered += numFrames;

            const auto endsSegment = numFrames < 0 || (isLast ? numFrames < segmentFrames : delivered >= wanted);
            chunk.numFrames = numFrames;
            chunk.endsSegment = endsSegment;

            if (! handOver (worker) || numFrames < 0)
                return;

            if (endsSegment)
                break;
        }
    }
}

int SegmentedDecoder::read (float* const* dest, int maxFrames)
{
    int done = 0;

    while (done < maxFrames && ! finished)
    {
        auto& worker = *workers[(size_t) (readSegment % (juce::int64) workers.size())];

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [&worker]
                          { return worker.readyFull; });
        }

        auto& chunk = worker.ready;

        if (chunk.numFrames < 0)
        {
            finished = true;
            failure = worker.decoder->getFailure();

            if (failure == FfmpegDecoder::Status::ok)
                failure = FfmpegDecoder::Status::damaged;

            return -1;
        }

        const auto numThisTime = juce::jmin (maxFrames - done, chunk.numFrames - readOffset);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (chunk.samples.getReadPointer (ch, readOffset), numThisTime, dest[ch] + done);

        done += numThisTime;
        readOffset += numThisTime;

        if (readOffset == chunk.numFrames)
        {
            readOffset = 0;

            if (chunk.endsSegment && ++readSegment == numSegments)
                finished = true;

            {
                const std::lock_guard<std::mutex> guard (lock);
                worker.readyFull = false;
            }

            changed.notify_all();
        }
    }

    return done;
}
