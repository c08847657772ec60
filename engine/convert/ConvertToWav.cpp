#include "ConvertToWav.h"

#include "CarriedChunkReader.h"
#include "CarriedChunks.h"
#include "FfmpegDecoder.h"
#include "InputFormatTable.h"
#include "InputHandle.h"
#include "OutputFileSystem.h"
#include "PathCalls.h"
#include "PcmWavWriter.h"
#include "ReadAheadDecoder.h"
#include "RegularFileStream.h"
#include "SegmentedDecoder.h"
#include "SoxrResampler.h"
#include "TemporaryOutput.h"
#include "TpdfQuantiser.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{
constexpr int blockFrames = 4096;

// Larger blocks between the decoding thread and this one: fewer hand-overs,
// each of which wakes a thread.
constexpr int readAheadFrames = 16384;

// What a decoding thread hands on at a time, 1 MiB of stereo: each holds
// eight.
std::atomic<int> chunkFrames { 1 << 17 };
// Below this a second decoder costs more than it gains: a 48 kHz stereo
// FLAC or MP3 converts in about the same time in pieces as whole at 10 s,
// 10% faster from 20 s on (20% at 40 s), 40% slower at 5 s.
std::atomic<int> minFramesForPieces { 20 * 48000 };

/** More decoders on the same file, for a stream long enough to be worth
    decoding in pieces on several threads; none where it is not. */
std::vector<std::unique_ptr<FfmpegDecoder>> openForDecodingInPieces (const FfmpegDecoder& first, const juce::File& input, const InputFormatTable::Entry* byName, bool mixToMono, int spareThreads)
{
    std::vector<std::unique_ptr<FfmpegDecoder>> more;

    if (first.getPieces() == FfmpegDecoder::Pieces::none || first.getDeclaredFrames() < minFramesForPieces.load() || spareThreads < 1)
        return more;

    auto second = std::make_unique<FfmpegDecoder> (input, byName);

    if (second->open() == FfmpegDecoder::Status::ok && second->getPieces() == first.getPieces() && second->getDeclaredFrames() == first.getDeclaredFrames())
    {
        if (mixToMono)
            second->setMixToMono();

        if (second->getNumChannels() == first.getNumChannels())
            more.push_back (std::move (second));
    }

    return more;
}

/** The input's broadcast, marker and sampler chunks, made right for the
    output; none where it is no WAV or cannot be read again. */
CarriedChunks::Made carryChunks (const juce::File& input, juce::int64 outputFrames, double inputRate, int outputRate, int bitsPerSample, int numChannels)
{
    auto opened = RegularFileStream::open (input);

    if (opened.stream == nullptr)
        return {};

    auto found = CarriedChunkReader::read (*opened.stream);

    // A Wave64 file's length is FFmpeg's estimate: its PCM data's is exact.
    if (found.pcmFrames >= 0)
        outputFrames = computeOutputFrames (found.pcmFrames, inputRate, (double) outputRate);

    auto made = CarriedChunks::make (found.chunks, { found.sampleRate, outputRate, bitsPerSample, numChannels, outputFrames });
    made.tooLarge = found.tooLarge;
    return made;
}

ConversionResult failWith (ConversionOutcome outcome)
{
    return { juce::File(), outcome };
}

ConversionOutcome getOutcomeFor (InputHandle::Status status)
{
    switch (status)
    {
        case InputHandle::Status::missing:
            return ConversionOutcome::noSuchFile;
        case InputHandle::Status::notRegularFile:
        case InputHandle::Status::folder:
            return ConversionOutcome::notRegularFile;
        case InputHandle::Status::pathTooLong:
            return ConversionOutcome::pathTooLong;
        case InputHandle::Status::opened: // not a failure; listed for the compiler
        case InputHandle::Status::cannotRead:
            break;
    }

    return ConversionOutcome::cannotRead;
}

bool isSomethingAt (const juce::File& file)
{
    return file.exists() || file.isSymbolicLink();
}

ConversionOutcome getOutcomeFor (FfmpegDecoder::Status status)
{
    switch (status)
    {
        case FfmpegDecoder::Status::ok: // a failure with no reason given is still a failure
            return ConversionOutcome::damagedInput;
        case FfmpegDecoder::Status::cannotRead:
            return ConversionOutcome::cannotRead;
        case FfmpegDecoder::Status::notAudioFormat:
            return ConversionOutcome::notAudioFormat;
        case FfmpegDecoder::Status::noAudio:
            return ConversionOutcome::noAudio;
        case FfmpegDecoder::Status::damaged:
            return ConversionOutcome::damagedInput;
        case FfmpegDecoder::Status::formatChanges:
            return ConversionOutcome::formatChanges;
    }

    return ConversionOutcome::damagedInput;
}

/** Everything after the checks: decode (mixed by the decoder to the
    output's channels, or to one for a mono stream), resample, quantise,
    write. The length is what the decoder delivers, counted to its last
    frame. A stream that goes on in another format (a chained Ogg file's
    links) is converted a part at a time, each with a resampler of its own
    and as long as its own frames make at the output rate. */
class Conversion
{
public:
    Conversion (BlockDecoder& decoderToUse,
                double inputRateToUse,
                int decodedChannelCount,
                int inputIntegerBits,
                double outputRateToUse,
                int outputBitsToUse,
                int outputChannelCount,
                ConversionObserver* observerToUse)
        : decoder (decoderToUse),
          observer (observerToUse),
          inputRate (inputRateToUse),
          outputRate (outputRateToUse),
          outputBits (outputBitsToUse),
          decodedChannels (decodedChannelCount),
          outputChannels (outputChannelCount),
          expectedOutputFrames (decoder.getLengthInFrames() < 0 ? -1 : computeOutputFrames (decoder.getLengthInFrames(), inputRate, outputRate)),
          // Two channels whatever the first part has, for a later part's.
          resampled (2, blockFrames),
          quantised ((size_t) (2 * blockFrames)),
          quantisers (makeQuantisers (inputIntegerBits))
    {
        if (inputRate != outputRate)
            resampler = std::make_unique<SoxrResampler> (inputRate, outputRate, decodedChannels, outputBits);
    }

    /** One per channel, each with a generator of its own, so that the
        dither does not depend on how the stream comes in blocks. */
    std::array<TpdfQuantiser, 2> makeQuantisers (int inputIntegerBits) const
    {
        const bool dither = ! isLossless (inputIntegerBits) && outputBits < 24;
        return { { TpdfQuantiser (outputBits, dither), TpdfQuantiser (outputBits, dither, 0x85ebca6bu) } };
    }

    bool isLossless (int inputIntegerBits) const
    {
        return inputIntegerBits > 0 && inputIntegerBits <= outputBits && inputRate == outputRate;
    }

    /** A guess, until run() has found the end of the input; -1 if the
        decoder knows nothing of the length. */
    juce::int64 getExpectedOutputFrames() const noexcept { return expectedOutputFrames; }

    /** The frames written, once run() has returned. */
    juce::int64 getFramesWritten() const noexcept { return framesWritten; }

    ConversionOutcome run (PcmWavWriter& writerToUse)
    {
        if (resampler != nullptr && ! resampler->isValid())
            return ConversionOutcome::resamplerFailed;

        writer = &writerToUse;

        if (! writer->writeHeader())
            return ConversionOutcome::writeFailed;

        for (;;)
        {
            if (observer != nullptr && observer->shouldStop())
                return ConversionOutcome::stopped;

            // The decoder's own samples, without a copy.
            const float* const* decoded = nullptr;
            const auto numRead = decoder.readInPlace (decoded, blockFrames);

            if (numRead < 0)
                return ConversionOutcome::damagedInput;

            if (numRead == 0)
            {
                if (const auto next = decoder.beginNextFormat())
                {
                    if (const auto outcome = beginPart (*next); outcome != ConversionOutcome::written)
                        return outcome;

                    continue;
                }

                break;
            }

            framesRead += numRead;

            if (! (resampler != nullptr ? resample (decoded, numRead) : emit (decoded, numRead)))
                return resamplerBroke ? ConversionOutcome::resamplerFailed : ConversionOutcome::writeFailed;

            if (observer != nullptr && expectedOutputFrames > 0)
                observer->conversionProgress (juce::jmin (0.99, (double) framesWritten / (double) expectedOutputFrames));
        }

        if (! finishPart() || ! writer->finish())
            return resamplerBroke ? ConversionOutcome::resamplerFailed : ConversionOutcome::writeFailed;

        if (observer != nullptr)
            observer->conversionProgress (1.0);

        return ConversionOutcome::written;
    }

private:
    /** Once the part's input has ended, its length is known; the
        resampler's output so far lags behind it by its filter's delay. */
    bool finishPart()
    {
        outputFrames = partStart + computeOutputFrames (framesRead, inputRate, outputRate);

        if (framesWritten > outputFrames)
            return false;

        if (resampler != nullptr && ! drain())
            return false;

        return padWithSilence();
    }

    /** The stream goes on in another format: what came before is written
        out whole, and the rest converted as a part of its own. */
    ConversionOutcome beginPart (const BlockDecoder::Format& next)
    {
        if (! finishPart())
            return resamplerBroke ? ConversionOutcome::resamplerFailed : ConversionOutcome::writeFailed;

        if (next.sampleRate < lowestInputRate || next.sampleRate > highestInputRate || ! SoxrResampler::canResample (next.sampleRate, outputRate))
            return ConversionOutcome::sampleRateOutOfRange;

        if (next.numChannels < 1 || next.numChannels > 2)
            return ConversionOutcome::damagedInput;

        partStart = framesWritten;
        framesRead = 0;
        outputFrames = std::numeric_limits<juce::int64>::max();
        inputRate = next.sampleRate;
        decodedChannels = next.numChannels;
        quantisers = makeQuantisers (next.integerBits);
        resampler.reset();

        if (inputRate != outputRate)
            resampler = std::make_unique<SoxrResampler> (inputRate, outputRate, decodedChannels, outputBits);

        return resampler != nullptr && ! resampler->isValid() ? ConversionOutcome::resamplerFailed : ConversionOutcome::written;
    }

    bool resample (const float* const* decoded, int numFrames)
    {
        const float* input[2] = { decoded[0], decoded[decodedChannels - 1] };
        int offset = 0;

        while (offset < numFrames)
        {
            int consumed = 0;
            const auto produced = resampler->process (input, numFrames - offset, consumed, resampled.getArrayOfWritePointers(), blockFrames);

            // Neither taking nor giving would go round for ever.
            if (produced < 0 || (produced == 0 && consumed == 0))
            {
                resamplerBroke = true;
                return false;
            }

            if (! emit (resampled.getArrayOfReadPointers(), produced))
                return false;

            offset += consumed;

            for (auto*& p : input)
                p += consumed;
        }

        return true;
    }

    bool drain()
    {
        while (framesWritten < outputFrames)
        {
            int consumed = 0;
            const auto produced = resampler->process (nullptr, 0, consumed, resampled.getArrayOfWritePointers(), blockFrames);

            if (produced < 0)
            {
                resamplerBroke = true;
                return false;
            }

            if (produced == 0)
                break;

            if (! emit (resampled.getArrayOfReadPointers(), produced))
                return false;
        }

        return true;
    }

    // The resampler may end a frame short of the computed length.
    bool padWithSilence()
    {
        resampled.clear();

        while (framesWritten < outputFrames)
            if (! emit (resampled.getArrayOfReadPointers(), blockFrames))
                return false;

        return true;
    }

    /** Quantises and writes up to numFrames frames, never more than the
            computed output length once that is known. */
    bool emit (const float* const* channels, int numFrames)
    {
        numFrames = (int) juce::jmin ((juce::int64) numFrames, outputFrames - framesWritten);

        if (numFrames <= 0)
            return true;

        const int32_t* toWrite[2];

        for (int ch = 0; ch < decodedChannels; ++ch)
        {
            auto* dest = quantised.get() + ch * blockFrames;
            quantisers[(size_t) ch].process (channels[ch], dest, numFrames);
            toWrite[ch] = dest;
        }

        // Mono to stereo: the one channel goes out twice.
        if (outputChannels == 2 && decodedChannels == 1)
            toWrite[1] = toWrite[0];

        framesWritten += numFrames;
        return writer->write (toWrite, numFrames);
    }

    BlockDecoder& decoder;
    ConversionObserver* observer;
    double inputRate; // the part's
    const double outputRate;
    const int outputBits;
    int decodedChannels; // the part's
    const int outputChannels;
    const juce::int64 expectedOutputFrames;
    juce::int64 outputFrames = std::numeric_limits<juce::int64>::max(), framesWritten = 0;
    juce::int64 partStart = 0, framesRead = 0; // where the part's output begins, and its input frames so far

    juce::AudioBuffer<float> resampled;
    juce::HeapBlock<int32_t> quantised;
    std::array<TpdfQuantiser, 2> quantisers;
    std::unique_ptr<SoxrResampler> resampler;
    bool resamplerBroke = false; // a failure of the resampler's, not the writer's
    PcmWavWriter* writer = nullptr;
};

/** Checks what is at the output's name, has the output's folder made and
    creates its temporary file: the outcome that ends the conversion there,
    if any. */
std::optional<ConversionOutcome> startOutput (TemporaryOutput& output, const FilePath& outputPath, ConversionObserver* observer)
{
    // An empty file there is no output; an old one is replaced at the end.
    switch (TemporaryOutput::inspectTarget (outputPath))
    {
        case TemporaryOutput::TargetState::free:
        case TemporaryOutput::TargetState::leftover:
            break;
        case TemporaryOutput::TargetState::taken:
            return ConversionOutcome::outputExists;
        case TemporaryOutput::TargetState::unfinished:
            return ConversionOutcome::outputUnfinished;
    }

    // Checked before the output's folders are made: FAT would make "Vol."
    // as "Vol", and a name with ':' fails only once the folder is there.
    if (! OutputFileSystem::allowsNewNames (outputPath))
        return ConversionOutcome::nameNotAllowedThere;

    if (observer != nullptr && ! observer->prepareOutputFolder (outputPath.getParent()))
        return ConversionOutcome::cannotCreateOutputFolder;

    switch (output.create())
    {
        case TemporaryOutput::CreateResult::created:
            return std::nullopt;
        case TemporaryOutput::CreateResult::folderNotWritable:
            return ConversionOutcome::outputFolderNotWritable;
        case TemporaryOutput::CreateResult::nameTooLong:
            return ConversionOutcome::outputNameTooLong;
        case TemporaryOutput::CreateResult::nameNotAllowed:
            return ConversionOutcome::nameNotAllowedThere;
        case TemporaryOutput::CreateResult::failed:
            break;
    }

    return ConversionOutcome::cannotCreateOutput;
}

/** Puts the complete output on the disk and gives it its name: `written`,
    or why it has none. */
ConversionOutcome nameOutput (TemporaryOutput& output, juce::int64 size)
{
    if (! output.finish (size))
        return output.outgrewFileSystem() ? ConversionOutcome::outputTooLargeForFileSystem : ConversionOutcome::writeFailed;

    switch (output.commit())
    {
        case TemporaryOutput::CommitResult::committed:
            return ConversionOutcome::written;
        case TemporaryOutput::CommitResult::targetExists:
            return ConversionOutcome::outputExists;
        case TemporaryOutput::CommitResult::targetUnfinished:
            return ConversionOutcome::outputUnfinished;
        case TemporaryOutput::CommitResult::failed:
            break;
    }

    return ConversionOutcome::writeFailed;
}

/** Copies the input, as it is, into an output created by startOutput, in
    large blocks; `copied` counts the bytes written. */
ConversionOutcome copyWhole (const juce::File& inputFile, TemporaryOutput& output, ConversionObserver* observer, juce::int64& copied)
{
    auto opened = RegularFileStream::open (inputFile);

    if (opened.stream == nullptr)
        return ConversionOutcome::cannotRead;

    auto& source = *opened.stream;
    const auto size = juce::jmax ((juce::int64) 1, source.getTotalLength());
    constexpr int blockSize = 1 << 20;
    juce::HeapBlock<char> block ((size_t) blockSize);
    copied = 0;

    for (;;)
    {
        if (observer != nullptr && observer->shouldStop())
            return ConversionOutcome::stopped;

        const auto got = source.read (block.get(), blockSize);

        // A failed read is no end of the file.
        if (got < 0 || source.hasFailed())
            return ConversionOutcome::cannotRead;

        if (got == 0)
            return ConversionOutcome::copiedInTargetForm;

        if (! output.getStream().write (block.get(), (size_t) got))
            return ConversionOutcome::writeFailed;

        copied += got;

        if (observer != nullptr)
            observer->conversionProgress (juce::jmin (1.0, (double) copied / (double) size));
    }
}

/** An input already in the target form, copied byte for byte to the
    output, which gets its name only once complete, as a conversion's. */
ConversionResult copyInTargetForm (const InputHandle& input, const juce::File& inputFile, const FilePath& outputPath, bool mayHaveGrown, ConversionObserver* observer)
{
    // A copy too large for FAT32 is refused before its first byte too.
    if (const auto largest = OutputFileSystem::largestFile (OutputFileSystem::of (outputPath.getParent())); largest >= 0 && inputFile.getSize() > largest)
        return failWith (ConversionOutcome::outputTooLargeForFileSystem);

    TemporaryOutput output (outputPath);

    if (const auto refusal = startOutput (output, outputPath, observer))
        return failWith (*refusal);

    juce::int64 copied = 0;

    if (const auto outcome = copyWhole (inputFile, output, observer, copied); outcome != ConversionOutcome::copiedInTargetForm)
        return failWith (outcome == ConversionOutcome::writeFailed && output.outgrewFileSystem() ? ConversionOutcome::outputTooLargeForFileSystem : outcome);

    // Written over meanwhile, the copy would be of two files.
    if (! input.isUnchanged (mayHaveGrown))
        return failWith (ConversionOutcome::inputChanged);

    if (const auto named = nameOutput (output, copied); named != ConversionOutcome::written)
        return failWith (named);

    return { outputPath.toFile(), ConversionOutcome::copiedInTargetForm };
}
} // namespace

void setDecodingInPieces (int minFrames, int framesPerChunk)
{
    minFramesForPieces = minFrames;
    chunkFrames = framesPerChunk;
}

juce::int64 computeOutputFrames (juce::int64 inputLength, double inputRate, double outputRate)
{
    if (inputLength <= 0 || inputRate <= 0.0 || outputRate <= 0.0)
        return 0;

    // Whole rates: floor (length * out / in) in integers, so that a length
    // that converts to a whole number of frames is not one short (a 2 s loop
    // at 48 kHz is 88,200 frames at 44.1 kHz, not 88,199).
    constexpr double largestRate = 1.0e9;

    if (inputRate == std::floor (inputRate) && outputRate == std::floor (outputRate) && inputRate <= largestRate
        && outputRate <= largestRate)
    {
        __extension__ typedef unsigned __int128 Wide; // the product of a length and a rate may pass 2^63
        const auto frames = (Wide) inputLength * (Wide) outputRate / (Wide) inputRate;
        constexpr auto largest = (Wide) 9000000000000000000LL;
        return (juce::int64) (frames < largest ? frames : largest);
    }

    const auto ratio = inputRate / outputRate;
    const auto frames = (double) inputLength / ratio;

    // Estimates from crafted headers can be absurd; a cast out of range is not.
    return frames < 9.0e18 ? (juce::int64) frames : (juce::int64) 9.0e18;
}

ConversionResult convertToWav (juce::AudioFormatManager& formatManager,
                               const juce::String& inputPath,
                               const juce::String& outputPath,
                               float sampleRate,
                               int bitsPerSample,
                               int numChannels,
                               ConversionObserver* observer)
{
    return convertToWav (formatManager, FilePath::fromText (inputPath), FilePath::fromText (outputPath), sampleRate, bitsPerSample, numChannels, observer);
}

ConversionResult convertToWav (juce::AudioFormatManager& formatManager,
                               const FilePath& inputPath,
                               const FilePath& outputPath,
                               float sampleRate,
                               int bitsPerSample,
                               int numChannels,
                               ConversionObserver* observer)
{
    juce::ignoreUnused (formatManager);

    if (inputPath.isEmpty())
        return failWith (ConversionOutcome::cannotRead);

    if (! inputPath.isAbsolute() || ! outputPath.isAbsolute())
        return failWith (ConversionOutcome::notAbsolutePath);

    const bool validTarget = sampleRate >= 1000.0f && sampleRate <= 768000.0f
                             && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24)
                             && (numChannels == 1 || numChannels == 2);
    jassert (validTarget);

    if (! validTarget)
        return failWith (ConversionOutcome::cannotCreateOutput);

    // Held open to the end: the decoders read this very file, by a path
    // JUCE can hold whatever bytes its name has.
    InputHandle input (inputPath);

    if (const auto status = input.open(); status != InputHandle::Status::opened)
        return failWith (getOutcomeFor (status));

    const auto inputFile = input.getReadableFile();

    // Reading a FIFO or a device (on Windows, a reserved name such as AUX)
    // can wait for ever: only a regular file is read, and every later open
    // of it checks again.
    switch (RegularFileStream::open (inputFile).refusal)
    {
        case RegularFileStream::Refusal::none:
            break;
        case RegularFileStream::Refusal::notRegularFile:
            return failWith (ConversionOutcome::notRegularFile);
        case RegularFileStream::Refusal::noSuchFile:
        case RegularFileStream::Refusal::cannotOpen:
            // A dangling link is there, but cannot be read.
            return failWith (isSomethingAt (inputFile) ? ConversionOutcome::cannotRead : ConversionOutcome::noSuchFile);
    }

    // From here on, a file written over while read is not converted.
    if (! input.noteState())
        return failWith (ConversionOutcome::cannotRead);

    // The content says what the file is, whatever its name; the name's
    // container has a try only where probing finds nothing.
    const auto* byName = InputFormatTable::findForFileName (inputPath.getFileNameForDisplay());

    // Threads beyond this one, where the batch leaves cores spare: a long
    // FLAC or MP3 decodes in pieces on them, ALAC or WavPack frames on
    // FFmpeg's own threads.
    const auto spareThreads = observer != nullptr ? observer->getSpareThreads() : (int) std::thread::hardware_concurrency() - 1;
    auto decoder = std::make_unique<FfmpegDecoder> (inputFile, byName);
    decoder->setFrameThreads (juce::jlimit (1, 4, 1 + spareThreads));

    if (const auto status = decoder->open(); status != FfmpegDecoder::Status::ok)
        return failWith (getOutcomeFor (status));

    const auto inputRate = decoder->getSampleRate();

    // Checked before any output exists: a rate outside the range converted
    // is a crafted header, whose output would be absurdly long or beyond
    // what the resampler survives.
    if (inputRate < lowestInputRate || inputRate > highestInputRate || ! SoxrResampler::canResample (inputRate, (double) sampleRate))
        return failWith (ConversionOutcome::sampleRateOutOfRange);

    if (decoder->getPcmWavBits() == bitsPerSample
        && inputRate == (double) sampleRate
        && decoder->getNumInputChannels() == numChannels)
    {
        if (observer == nullptr || ! observer->copiesInTargetForm())
            return { inputPath.toFile(), ConversionOutcome::alreadyInTargetForm };

        const bool mayHaveGrown = decoder->hasSizesLeftOpen();
        decoder.reset();
        return copyInTargetForm (input, inputFile, outputPath, mayHaveGrown, observer);
    }

    const auto tags = decoder->getTags();
    const auto expectedFrames = decoder->getLengthInFrames() < 0 ? -1 : computeOutputFrames (decoder->getLengthInFrames(), inputRate, (double) sampleRate);
    const auto carried = carryChunks (inputFile, expectedFrames, inputRate, juce::roundToInt (sampleRate), bitsPerSample, numChannels);
    const auto cover = decoder->getCover();

    // FAT32 holds no file of 4 GiB: an output that would pass it is refused
    // before its first byte, not after minutes of writing. The length is the
    // decoder's (exact, or the container's claim); one it does not know
    // meets the limit while written.
    if (const auto largest = OutputFileSystem::largestFile (OutputFileSystem::of (outputPath.getParent())); largest >= 0)
    {
        juce::MemoryOutputStream nowhere;
        const PcmWavWriter sizing (nowhere, juce::roundToInt (sampleRate), numChannels, bitsPerSample, expectedFrames, tags, carried.bytes, cover.bytes);

        if (expectedFrames >= 0 && sizing.getFileSizeFor (expectedFrames) > largest)
            return failWith (ConversionOutcome::outputTooLargeForFileSystem);
    }

    TemporaryOutput output (outputPath);

    if (const auto refusal = startOutput (output, outputPath, observer))
        return failWith (*refusal);

    const bool stillRecorded = decoder->hasSizesLeftOpen();

    // Stereo to mono is mixed by the decoder, on its own thread. A mix of
    // more than two channels, or of two into one, leaves the integer grid.
    const bool mixToMono = numChannels == 1 && decoder->getNumChannels() == 2;

    // A chained file's later links too, whatever the first one's channels.
    if (numChannels == 1)
        decoder->setMixToMono();

    const auto decodedChannels = decoder->getNumChannels();
    const auto integerBits = decoder->getNumInputChannels() <= 2 && ! mixToMono ? decoder->getIntegerBits() : 0;

    // Decoding runs ahead on threads of its own while this one resamples
    // and writes: a long stream that decodes in pieces on several (FLAC
    // decodes no faster than this thread resamples), any other on one. The
    // output (and so its temporary file) outlives them.
    std::unique_ptr<BlockDecoder> decoding;
    std::function<FfmpegDecoder::Status()> getFailure;

    const auto chosenStream = decoder->getChosenStream();

    if (auto pieces = openForDecodingInPieces (*decoder, inputFile, byName, mixToMono, spareThreads); ! pieces.empty())
    {
        pieces.insert (pieces.begin(), std::move (decoder));
        auto segmented = std::make_unique<SegmentedDecoder> (std::move (pieces), decodedChannels, chunkFrames.load(), [inputFile, byName]
                                                             { return std::make_unique<FfmpegDecoder> (inputFile, byName); });
        getFailure = [source = segmented.get()]
        { return source->getFailure(); };
        decoding = std::move (segmented);
    }
    else
    {
        getFailure = [source = decoder.get()]
        { return source->getFailure(); };
        decoding = std::make_unique<ReadAheadDecoder> (std::move (decoder), decodedChannels, readAheadFrames);
    }

    Conversion conversion (*decoding, inputRate, decodedChannels, integerBits, (double) sampleRate, bitsPerSample, numChannels, observer);

    PcmWavWriter writer (output.getStream(), juce::roundToInt (sampleRate), numChannels, bitsPerSample, conversion.getExpectedOutputFrames(), tags, carried.bytes, cover.bytes);
    const auto outcome = conversion.run (writer);

    // Written over while it was read (another file copied into it): the
    // samples, or the damage found, are of two files. Checked before the
    // output gets its name. A WAV still being recorded grows meanwhile: it
    // was read as long as it was when opened.
    if ((outcome == ConversionOutcome::written || outcome == ConversionOutcome::damagedInput) && ! input.isUnchanged (stillRecorded))
        return failWith (ConversionOutcome::inputChanged);

    // The decoder knows why it gave up: damage, or a stream that changed.
    if (outcome == ConversionOutcome::damagedInput)
        return failWith (getOutcomeFor (getFailure()));

    // A file past the file system's largest (a length that was only a
    // claim, or none) fails its write with EFBIG.
    if (outcome == ConversionOutcome::writeFailed && output.outgrewFileSystem())
        return failWith (ConversionOutcome::outputTooLargeForFileSystem);

    if (outcome != ConversionOutcome::written)
        return failWith (outcome);

    if (const auto named = nameOutput (output, writer.getTotalFileSize()); named != ConversionOutcome::written)
        return failWith (named);

    return { outputPath.toFile(), ConversionOutcome::written, conversion.getFramesWritten(), chosenStream, carried.loopsDropped, carried.tooLarge, cover.tooLarge };
}
