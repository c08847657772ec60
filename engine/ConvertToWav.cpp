#include "ConvertToWav.h"

#include "FlacBlockDecoder.h"
#include "GuardedInputStream.h"
#include "InputHeaderCheck.h"
#include "ParallelChunkDecoder.h"
#include "PcmWavWriter.h"
#include "ReadAheadDecoder.h"
#include "ReaderBlockDecoder.h"
#include "SoxrResampler.h"
#include "TemporaryOutput.h"
#include "TpdfQuantiser.h"
#include "VorbisBlockDecoder.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace
{
constexpr int blockFrames = 4096;

// Ogg Vorbis is decoded on several threads in chunks of about 1.4 s at
// 48 kHz. Each starts one long Vorbis block early, so that the page at a
// seam is read in sequence by both neighbours and a hole there cannot slip
// through. Three threads on two cores: this thread waits for chunks part of
// the time, and a third decoder keeps both cores busy then (about a fifth
// quicker than two, with the same CPU time).
constexpr int decodingThreads = 3;
constexpr int chunkFrames = 65536;
constexpr int chunkLeadIn = 2048;

ConversionResult failWith (ConversionOutcome outcome)
{
    return { juce::File(), outcome };
}

// Opening a FIFO or a device for reading can block forever, so only
// regular files (or links to them) are read at all.
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool isSomethingAt (const juce::File& file)
{
    return file.exists() || file.isSymbolicLink();
}

/** The reader the first willing format makes, and that format. */
struct DetectedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* format = nullptr;
};

juce::String getExtension (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : name.substring (dot + 1);
}

DetectedReader detectReader (juce::AudioFormatManager& formatManager, std::unique_ptr<juce::InputStream> stream, const juce::String& extension)
{
    const auto start = stream->getPosition();

#if JUCE_USE_MP3AUDIOFORMAT
    // JUCE's MP3 reader locks on to anything that looks like a frame, even
    // inside another format's file or a frame of another MPEG layer, and is
    // not safe on all it may find: it only sees clean MP3 frame chains, and
    // only in files named as MP3. Other content in such a file is refused
    // as unreadable.
    const auto isCleanMp3 = InputHeaderCheck::isCleanMp3 (*stream);
    stream->setPosition (start);
#endif

    for (auto* format : formatManager)
    {
#if JUCE_USE_MP3AUDIOFORMAT
        if (dynamic_cast<juce::MP3AudioFormat*> (format) != nullptr
            && (! isCleanMp3 || ! format->getFileExtensions().contains ("." + extension, true)))
            continue;
#endif

        // On success the reader owns the stream; on failure it stays ours.
        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release();
            return { std::unique_ptr<juce::AudioFormatReader> (reader), format };
        }

        stream->setPosition (start);
    }

    return {};
}

/** FLAC and Ogg Vorbis are decoded with their libraries directly, to
        see the errors JUCE's readers hide; the rest through the reader. */
std::unique_ptr<BlockDecoder> createDecoder (DetectedReader detected, const juce::File& input, int numChannels)
{
    if (dynamic_cast<juce::FlacAudioFormat*> (detected.format) != nullptr)
    {
        // Without a total in STREAMINFO, JUCE's reader has counted the
        // frames by decoding the whole file once.
        const auto scannedLength = detected.reader->lengthInSamples;
        detected.reader.reset();
        auto decoder = std::make_unique<FlacBlockDecoder> (input.createInputStream(), numChannels);
        return decoder->open (scannedLength) ? std::move (decoder) : nullptr;
    }

    if (dynamic_cast<juce::OggVorbisAudioFormat*> (detected.format) != nullptr)
    {
        detected.reader.reset();
        auto decoder = std::make_unique<VorbisBlockDecoder> (input.createInputStream(), numChannels);
        return decoder->open() ? std::move (decoder) : nullptr;
    }

    return std::make_unique<ReaderBlockDecoder> (std::move (detected.reader), numChannels);
}

/** Starts decoding on threads of its own: Ogg Vorbis, the slowest to decode,
        on several in parallel where the stream allows seeking; anything
        else on one, running ahead of the reader. */
std::unique_ptr<BlockDecoder> startDecoding (std::unique_ptr<BlockDecoder> decoder, const juce::File& input, int numChannels)
{
    const auto length = decoder->getLengthInFrames();

    if (dynamic_cast<VorbisBlockDecoder*> (decoder.get()) != nullptr && decoder->canSeek() && length > chunkFrames)
    {
        std::vector<std::unique_ptr<BlockDecoder>> decoders;
        decoders.push_back (std::move (decoder));

        while (decoders.size() < (size_t) decodingThreads)
        {
            auto stream = input.createInputStream();

            if (stream == nullptr)
                break;

            auto another = std::make_unique<VorbisBlockDecoder> (std::move (stream), numChannels);

            if (! another->open() || ! another->canSeek() || another->getLengthInFrames() != length)
                break;

            decoders.push_back (std::move (another));
        }

        if (decoders.size() > 1)
            return std::make_unique<ParallelChunkDecoder> (std::move (decoders), numChannels, chunkFrames, chunkLeadIn);

        decoder = std::move (decoders.front());
    }

    return std::make_unique<ReadAheadDecoder> (std::move (decoder), numChannels, blockFrames);
}

/** Everything after the checks: decode, mix, resample, quantise, write. */
class Conversion
{
public:
    Conversion (BlockDecoder& decoderToUse,
                double inputRate,
                int inputChannels,
                int inputIntegerBits,
                double outputRate,
                int outputBits,
                int outputChannelCount,
                ConversionObserver* observerToUse)
        : decoder (decoderToUse),
          observer (observerToUse),
          decodedChannels (juce::jmin (2, inputChannels)),
          processedChannels (outputChannelCount == 1 ? 1 : decodedChannels),
          outputChannels (outputChannelCount),
          mixToMono (outputChannelCount == 1 && decodedChannels == 2),
          inputFrames (decoder.getLengthInFrames()),
          outputFrames (computeOutputFrames (inputFrames, inputRate, outputRate)),
          decoded (2, blockFrames),
          resampled (processedChannels, blockFrames),
          quantised ((size_t) (processedChannels * blockFrames)),
          quantiser (outputBits, ! isLossless (inputIntegerBits, outputBits, inputRate, outputRate) && outputBits < 24)
    {
        if (inputRate != outputRate)
            resampler = std::make_unique<SoxrResampler> (inputRate, outputRate, processedChannels, outputBits);
    }

    bool isLossless (int inputIntegerBits, int outputBits, double inputRate, double outputRate) const
    {
        return inputIntegerBits > 0 && inputIntegerBits <= outputBits && inputRate == outputRate && ! mixToMono;
    }

    juce::int64 getOutputFrames() const noexcept { return outputFrames; }

    ConversionOutcome run (PcmWavWriter& writerToUse)
    {
        if (resampler != nullptr && ! resampler->isValid())
            return ConversionOutcome::writeFailed;

        writer = &writerToUse;

        if (! writer->writeHeader())
            return ConversionOutcome::writeFailed;

        juce::int64 framesRead = 0;

        while (framesRead < inputFrames)
        {
            if (observer != nullptr && observer->shouldStop())
                return ConversionOutcome::stopped;

            const auto wanted = (int) juce::jmin ((juce::int64) blockFrames, inputFrames - framesRead);
            const auto numRead = decoder.read (decoded.getArrayOfWritePointers(), wanted);

            // Fewer frames than the header promised is as damaged as an error.
            if (numRead <= 0)
                return ConversionOutcome::damagedInput;

            framesRead += numRead;

            if (mixToMono)
            {
                auto* left = decoded.getWritePointer (0);
                const auto* right = decoded.getReadPointer (1);

                for (int i = 0; i < numRead; ++i)
                    left[i] = (left[i] + right[i]) * 0.5f;
            }

            if (! (resampler != nullptr ? resample (numRead) : emit (decoded.getArrayOfReadPointers(), numRead)))
                return ConversionOutcome::writeFailed;

            if (observer != nullptr && outputFrames > 0)
                observer->conversionProgress ((double) framesWritten / (double) outputFrames);
        }

        if (resampler != nullptr && ! drain())
            return ConversionOutcome::writeFailed;

        if (! padWithSilence() || ! writer->writePadding())
            return ConversionOutcome::writeFailed;

        if (observer != nullptr)
            observer->conversionProgress (1.0);

        return ConversionOutcome::written;
    }

private:
    bool resample (int numFrames)
    {
        const float* input[2] = { decoded.getReadPointer (0), decoded.getReadPointer (decodedChannels - 1) };
        int offset = 0;

        while (offset < numFrames)
        {
            int consumed = 0;
            const auto produced = resampler->process (input, numFrames - offset, consumed, resampled.getArrayOfWritePointers(), blockFrames);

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
            computed output length. */
    bool emit (const float* const* channels, int numFrames)
    {
        numFrames = (int) juce::jmin ((juce::int64) numFrames, outputFrames - framesWritten);

        if (numFrames <= 0)
            return true;

        const int32_t* toWrite[2];

        for (int ch = 0; ch < processedChannels; ++ch)
        {
            auto* dest = quantised.get() + ch * blockFrames;
            quantiser.process (channels[ch], dest, numFrames);
            toWrite[ch] = dest;
        }

        // Mono to stereo: the one channel goes out twice.
        if (outputChannels == 2 && processedChannels == 1)
            toWrite[1] = toWrite[0];

        framesWritten += numFrames;
        return writer->write (toWrite, numFrames);
    }

    BlockDecoder& decoder;
    ConversionObserver* observer;
    const int decodedChannels, processedChannels, outputChannels;
    const bool mixToMono;
    const juce::int64 inputFrames, outputFrames;
    juce::int64 framesWritten = 0;

    juce::AudioBuffer<float> decoded, resampled;
    juce::HeapBlock<int32_t> quantised;
    TpdfQuantiser quantiser;
    std::unique_ptr<SoxrResampler> resampler;
    PcmWavWriter* writer = nullptr;
};
} // namespace

juce::int64 computeOutputFrames (juce::int64 inputLength, double inputRate, double outputRate)
{
    if (inputLength <= 0 || inputRate <= 0.0 || outputRate <= 0.0)
        return 0;

    const auto ratio = inputRate / outputRate;
    return (juce::int64) ((double) inputLength / ratio);
}

ConversionResult convertToWav (juce::AudioFormatManager& formatManager,
                               const juce::String& inputPath,
                               const juce::String& outputPath,
                               float sampleRate,
                               int bitsPerSample,
                               int numChannels,
                               ConversionObserver* observer)
{
    if (inputPath.isEmpty())
        return failWith (ConversionOutcome::cannotRead);

    if (! juce::File::isAbsolutePath (inputPath) || ! juce::File::isAbsolutePath (outputPath))
        return failWith (ConversionOutcome::notAbsolutePath);

    const bool validTarget = sampleRate >= 1000.0f && sampleRate <= 768000.0f
                             && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24)
                             && (numChannels == 1 || numChannels == 2);
    jassert (validTarget);

    if (! validTarget)
        return failWith (ConversionOutcome::cannotCreateOutput);

    const juce::File inputFile (inputPath);

    if (! isRegularFile (inputFile))
        return failWith (ConversionOutcome::cannotRead);

    auto fileStream = inputFile.createInputStream();

    if (fileStream == nullptr)
        return failWith (ConversionOutcome::cannotRead);

    // JUCE's readers fill data that vanished under them with silence; the
    // guard lets the decoder see that the file was cut short meanwhile.
    auto stream = std::make_unique<GuardedInputStream> (std::move (fileStream));

    switch (InputHeaderCheck::check (*stream))
    {
        case InputHeaderCheck::Verdict::damaged:
            return failWith (ConversionOutcome::damagedInput);
        case InputHeaderCheck::Verdict::unsupported:
            return failWith (ConversionOutcome::cannotRead);
        case InputHeaderCheck::Verdict::plausible:
            break;
    }

    stream->setPosition (0);
    auto detected = detectReader (formatManager, std::move (stream), getExtension (inputFile));

    if (detected.reader == nullptr)
        return failWith (ConversionOutcome::cannotRead);

    auto* formatForExtension = formatManager.findFormatForFileExtension (getExtension (inputFile));

    if (formatForExtension == nullptr)
        return failWith (ConversionOutcome::noFormatForExtension);

    auto& reader = *detected.reader;

    if (reader.getFormatName() != formatForExtension->getFormatName())
        return failWith (ConversionOutcome::contentMismatch);

    const auto inputRate = reader.sampleRate;
    const auto inputChannels = (int) reader.numChannels;
    const auto inputBits = (int) reader.bitsPerSample;
    const auto inputIntegerBits = reader.usesFloatingPointData ? 0 : inputBits;

    if (dynamic_cast<juce::WavAudioFormat*> (detected.format) != nullptr
        && inputRate == (double) sampleRate
        && inputChannels == numChannels
        && inputBits == bitsPerSample)
        return { inputFile, ConversionOutcome::alreadyInTargetForm };

    if (inputChannels < 1 || inputRate <= 0.0)
        return failWith (ConversionOutcome::damagedInput);

    // JUCE's WAV and AIFF readers read every chunk, so a later one can undo
    // what the header check saw: no whole byte per frame would make them
    // divide by zero, and more frames than the file holds come out as silence.
    if (dynamic_cast<juce::WavAudioFormat*> (detected.format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (detected.format) != nullptr)
    {
        const auto bytesPerFrame = (juce::int64) inputChannels * inputBits / 8;

        if (bytesPerFrame < 1 || reader.lengthInSamples < 0 || reader.lengthInSamples > inputFile.getSize() / bytesPerFrame)
            return failWith (ConversionOutcome::damagedInput);
    }

    const juce::File outputFile (outputPath);

    if (isSomethingAt (outputFile))
        return failWith (ConversionOutcome::outputExists);

    const auto decodedChannels = juce::jmin (2, inputChannels);
    auto decoder = createDecoder (std::move (detected), inputFile, decodedChannels);

    if (decoder == nullptr)
        return failWith (ConversionOutcome::damagedInput);

    TemporaryOutput output (outputFile);

    if (! output.create())
        return failWith (ConversionOutcome::cannotCreateOutput);

    // Decoding runs ahead on other threads while this one resamples and
    // writes; the output (and so its temporary file) outlives those threads.
    const auto decoding = startDecoding (std::move (decoder), inputFile, decodedChannels);
    Conversion conversion (*decoding, inputRate, inputChannels, inputIntegerBits, (double) sampleRate, bitsPerSample, numChannels, observer);

    PcmWavWriter writer (output.getStream(), juce::roundToInt (sampleRate), numChannels, bitsPerSample, conversion.getOutputFrames());
    const auto outcome = conversion.run (writer);

    if (outcome != ConversionOutcome::written)
        return failWith (outcome);

    if (! output.finish (writer.getTotalFileSize()))
        return failWith (ConversionOutcome::writeFailed);

    switch (output.commit())
    {
        case TemporaryOutput::CommitResult::committed:
            return { outputFile, ConversionOutcome::written };
        case TemporaryOutput::CommitResult::targetExists:
            return failWith (ConversionOutcome::outputExists);
        case TemporaryOutput::CommitResult::failed:
            break;
    }

    return failWith (ConversionOutcome::writeFailed);
}
