/*
 * Runs convertToWav into refusals, stops and failures, and checks the outcome it reports and what
 * it leaves on disk. The fixture writes good inputs into a temporary folder, and makeEdited
 * derives damaged ones from them by changing bytes. Events during a conversion come from
 * ScriptedObserver: the converter polls shouldStop as it works, and on a chosen poll the observer
 * answers yes or runs an action, so the poll count serves as the clock. Folder listings are
 * compared whole, so that an extra file left behind shows.
 */
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "ScopedTmpfs.h"
#include "TemporaryFolder.h"
#include "TemporaryOutput.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <unistd.h>
#endif

namespace
{
/** Stops after a number of polls, or does something on a given poll. */
class ScriptedObserver : public ConversionObserver
{
public:
    bool shouldStop() const override
    {
        // Counted before both checks, so polls are numbered from 1 and a default of 0 in
        // actionAtPoll or stopAtPoll matches none of them.
        ++polls;

        // Equality makes the action run once. It runs inside the poll, so the thread that asked
        // goes on only after the change has been made.
        if (polls == actionAtPoll && action)
            action();

        // Stays true on later polls too. With stopAtPoll at 5, polls 1 to 4 answer false and the
        // fifth answers true.
        return stopAtPoll > 0 && polls >= stopAtPoll;
    }

    // Keeps the fractions in the order they arrive, so that tests can check how many came, whether
    // they rise and where they end. There is no lock here or around polls: calls must come one at
    // a time.
    void conversionProgress (double fraction) override { progress.push_back (fraction); }

    int stopAtPoll = 0, actionAtPoll = 0;
    std::function<void()> action;
    mutable int polls = 0;
    std::vector<double> progress;
};

/** As a batch with an output folder: an input in the target form is copied. */
class CopyingObserver : public ScriptedObserver
{
public:
    // Turns the ending for an input that already has the requested rate, width and channels into
    // copiedInTargetForm, with the copy at the output path.
    bool copiesInTargetForm() const override { return true; }
};

class ConversionFailureTest : public testing::Test
{
protected:
    // The converter opens its inputs through this manager, so the formats must be registered
    // before the first convert call.
    ConversionFailureTest() { registerAudioFormats (formats); }

    // The default target is 44.1 kHz while makeInput writes 48 kHz, so a call with the defaults
    // has to resample and can't end early as already in the target form.
    ConversionResult convert (const juce::File& input, const juce::File& output, ConversionObserver* observer = nullptr, float rate = 44100.0f, int bits = 16, int channels = 2)
    {
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), rate, bits, channels, observer);
    }

    juce::File makeInput (juce::AudioFormat& format, const juce::String& name, int numFrames = 96000)
    {
        const auto file = folder.getChildFile (name);
        // Index 4 is passed only to formats that list quality options, as Ogg Vorbis does; the
        // others get 0. The default of 96000 frames at 48 kHz is 2 s.
        EXPECT_TRUE (TestSignals::write (format, file, TestSignals::sine (2, numFrames, 1000.0, 48000.0, 0.5f), 48000.0, 16, format.getQualityOptions().isEmpty() ? 0 : 4));
        return file;
    }

    juce::File makeWavInput (const juce::String& name = "in.wav", int numFrames = 96000)
    {
        juce::WavAudioFormat wav;
        return makeInput (wav, name, numFrames);
    }

    /** A copy of a file with its bytes changed by `edit`. */
    juce::File makeEdited (const juce::File& source, const juce::String& name, const std::function<void (juce::MemoryBlock&)>& edit)
    {
        // The edit works on bytes in memory, so the source stays intact for further cases. An
        // ASSERT failing inside `edit` leaves only `edit`: the test is marked as failed, but the
        // file is still written with the bytes as they then stand.
        auto bytes = TestSignals::loadBytes (source);
        edit (bytes);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
        return file;
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

//==============================================================================
TEST_F (ConversionFailureTest, AnExistingOutputIsNeverTouched)
{
    const auto input = makeWavInput();
    const auto output = folder.getChildFile ("out.wav");
    // Text that is no WAV file, so that even a partial write by the converter would show when it
    // is read back.
    output.replaceWithText ("keep me");

    const auto result = convert (input, output);

    EXPECT_EQ (result.outcome, ConversionOutcome::outputExists);
    EXPECT_EQ (result.file, juce::File());
    EXPECT_EQ (output.loadFileAsString(), "keep me");
    EXPECT_EQ (folder.listNames(), juce::StringArray ("in.wav", "out.wav"));
}

#if ! JUCE_WINDOWS
TEST_F (ConversionFailureTest, ADanglingLinkAtTheOutputCountsAsExisting)
{
    const auto input = makeWavInput();
    const auto output = folder.getChildFile ("out.wav");
    // createSymbolicLink is called on the target and given the link. The target doesn't exist, so
    // a check that follows links, as File::exists() does, would find nothing at the output path.
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (output, true));

    EXPECT_EQ (convert (input, output).outcome, ConversionOutcome::outputExists);
    EXPECT_TRUE (output.isSymbolicLink());
    // Opening the output through the link would have created this file.
    EXPECT_FALSE (folder.getChildFile ("nowhere").exists());
}
#endif

TEST_F (ConversionFailureTest, AnOutputThatAppearsMeanwhileIsKept)
{
    const auto input = makeWavInput();
    const auto output = folder.getChildFile ("out.wav");

    // Named by linking an unnamed file, or by renaming a hidden one.
    for (const bool unnamedFiles : { true, false })
    {
        SCOPED_TRACE (unnamedFiles ? "unnamed" : "named");
        // A static setting, which outlives the observer and the conversion, so each pass sets it
        // for itself.
        TemporaryOutput::setUnnamedFilesAllowed (unnamedFiles);
        ScriptedObserver observer;
        // By the third poll the conversion is under way, so a check for an existing output made
        // only at the start would miss this file.
        observer.actionAtPoll = 3;
        observer.action = [&output]
        { output.replaceWithText ("someone else's"); };

        EXPECT_EQ (convert (input, output, &observer).outcome, ConversionOutcome::outputExists);
        EXPECT_EQ (output.loadFileAsString(), "someone else's");
        EXPECT_EQ (folder.listNames(), juce::StringArray ("in.wav", "out.wav"));
        // The next pass must start with no output, or it would be refused at once and never reach
        // the other way of naming.
        output.deleteFile();
    }

    // Put back for the tests that run later in this process. The checks in the loop are EXPECTs,
    // which don't return from the test, so a failed one can't skip this line.
    TemporaryOutput::setUnnamedFilesAllowed (true);
}

TEST_F (ConversionFailureTest, StoppingLeavesNothingBehind)
{
    // A short input, and a long Ogg Vorbis one, decoded on several threads:
    // they all end with the stop.
    juce::OggVorbisAudioFormat ogg;
    const juce::File inputs[] = { makeWavInput(), makeInput (ogg, "long.ogg", 48000 * 20) };

    for (const auto& input : inputs)
    {
        ScriptedObserver observer;
        observer.stopAtPoll = 5;

        const auto result = convert (input, folder.getChildFile ("out.wav"), &observer);

        EXPECT_EQ (result.outcome, ConversionOutcome::stopped) << input.getFileName();
        EXPECT_EQ (result.file, juce::File()) << input.getFileName();
        // The fifth poll is the first to answer yes, and the converter doesn't ask again after it.
        EXPECT_EQ (observer.polls, 5) << input.getFileName();
        // One report for each of the four polls that let the work go on, and none after the stop.
        EXPECT_EQ (observer.progress.size(), 4u) << input.getFileName();
    }

    EXPECT_EQ (folder.listNames(), juce::StringArray ("in.wav", "long.ogg"));
}

TEST_F (ConversionFailureTest, ProgressRisesToOne)
{
    const auto input = makeWavInput();
    ScriptedObserver observer;

    ASSERT_EQ (convert (input, folder.getChildFile ("out.wav"), &observer).outcome, ConversionOutcome::written);

    // front() and back() below need a vector that isn't empty. More than ten reports also show
    // that progress comes in steps and not just at the end.
    ASSERT_GT (observer.progress.size(), 10u);
    EXPECT_TRUE (std::is_sorted (observer.progress.begin(), observer.progress.end()));
    EXPECT_GE (observer.progress.front(), 0.0);
    // Compared exactly: the last report has to be 1.0 itself, not a sum of steps that lands just
    // short of it.
    EXPECT_EQ (observer.progress.back(), 1.0);
}

TEST_F (ConversionFailureTest, AMissingOutputFolderCannotBeCreated)
{
    const auto input = makeWavInput();

    EXPECT_EQ (convert (input, folder.getChildFile ("no/such/folder/out.wav")).outcome, ConversionOutcome::cannotCreateOutput);
    // Not even the first missing folder, "no", was created on the way to the output.
    EXPECT_EQ (folder.listNames(), juce::StringArray ("in.wav"));
}

#if JUCE_LINUX
TEST_F (ConversionFailureTest, AReadOnlyFolderCannotTakeTheOutput)
{
    const auto input = makeWavInput();
    const auto readOnly = folder.getChildFile ("readonly");

    // Root writes into read-only folders anyway; a read-only mount stops it.
    ScopedTmpfs mount (readOnly, "size=64k", geteuid() == 0 ? MS_RDONLY : 0);

    // Without the mount, root could write here and the conversion would succeed, so there is
    // nothing to test.
    if (geteuid() == 0 && ! mount.isMounted())
        GTEST_SKIP() << "running as root and cannot mount a read-only tmpfs";

    if (geteuid() != 0)
        readOnly.setReadOnly (true);

    EXPECT_EQ (convert (input, readOnly.getChildFile ("out.wav")).outcome, ConversionOutcome::outputFolderNotWritable);
    EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ConversionFailureTest, AFullDiskIsAWriteFailure)
{
    const auto input = makeWavInput();
    const auto small = folder.getChildFile ("small");
    ScopedTmpfs mount (small, "size=64k");

    if (! mount.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    // 2 s of 24-bit stereo is far more than 64 KiB.
    EXPECT_EQ (convert (input, small.getChildFile ("out.wav"), nullptr, 48000.0f, 24, 2).outcome, ConversionOutcome::writeFailed);
    // The partial output must give its space back as well as its name. The next input's 2000
    // frames become 1837 at 44.1 kHz, 44 + 1837 * 4 = 7392 bytes, and must fit into the same 64
    // KiB.
    EXPECT_EQ (small.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A conversion that fits still works there.
    EXPECT_EQ (convert (makeWavInput ("short.wav", 2000), small.getChildFile ("fits.wav")).outcome, ConversionOutcome::written);
}
#endif

//==============================================================================
TEST_F (ConversionFailureTest, DamagedInputIsRefusedAndLeavesNothing)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const auto wav = makeWavInput ("good.wav");
    const auto aiffFile = makeInput (aiff, "good.aiff");
    const auto flacFile = makeInput (flac, "good.flac");
    const auto oggFile = makeInput (ogg, "good.ogg");

    // Returns an edit that keeps only the first bytes. A WAV header takes at least 44 bytes, so a
    // file cut to 30 ends inside it.
    const auto truncate = [] (int bytesToKeep)
    { return [bytesToKeep] (juce::MemoryBlock& bytes)
      { bytes.setSize ((size_t) bytesToKeep); }; };

    const auto cutInHalf = [] (juce::MemoryBlock& bytes)
    { bytes.setSize (bytes.getSize() / 2); };
    // Three bytes are less than one 16-bit stereo frame of 4, so even a shortfall this small must
    // be noticed.
    const auto cutLastBytes = [] (juce::MemoryBlock& bytes)
    { bytes.setSize (bytes.getSize() - 3); };

    // Overwrites bytes at an offset from the first occurrence of a tag.
    const auto setBytes = [] (const char* tag, size_t offset, std::vector<uint8_t> values)
    {
        // Captured by value, because the edit runs long after this call has returned. The tag is a
        // pointer, which holds because the callers pass string literals.
        return [tag, offset, values] (juce::MemoryBlock& bytes)
        {
            const auto* begin = static_cast<const char*> (bytes.getData());
            // Counted from the tag's first letter. A tag that isn't found gives a position equal
            // to the size, which the assertion below catches before anything is written.
            const auto position = (size_t) (std::search (begin, begin + bytes.getSize(), tag, tag + 4) - begin);
            ASSERT_LT (position + offset + values.size(), bytes.getSize()) << tag;

            for (size_t i = 0; i < values.size(); ++i)
                bytes[position + offset + i] = (char) values[i];
        };
    };

    // The mask isn't zero, so each of the 64 bytes changes, while the file keeps its length and
    // its header: only the audio data can give the damage away.
    const auto scramble = [] (juce::MemoryBlock& bytes)
    {
        for (auto i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 64; ++i)
            bytes[i] = (char) (bytes[i] ^ 0x5a);
    };

    // In a WAV file the channel count is 10 bytes after "fmt ", the sample
    // rate 12, and the data size 4 bytes after "data". STREAMINFO's sample
    // rate starts 18 bytes into a FLAC file.
    struct Case
    {
        const juce::File& source;
        const char* name;
        std::function<void (juce::MemoryBlock&)> edit;
    };

    // Values are stored low byte first: 0x60, 0xea is 0xea60, or 60000 channels.
    const Case cases[] = {
        { wav, "half.wav", cutInHalf },
        { wav, "short.wav", cutLastBytes },
        { wav, "header-only.wav", truncate (30) },
        { wav, "no-channels.wav", setBytes ("fmt ", 10, { 0, 0 }) },
        { wav, "many-channels.wav", setBytes ("fmt ", 10, { 0x60, 0xea }) },
        { wav, "no-rate.wav", setBytes ("fmt ", 12, { 0, 0, 0, 0 }) },
        { aiffFile, "half.aiff", cutInHalf },
        { flacFile, "half.flac", cutInHalf },
        { flacFile, "short.flac", cutLastBytes },
        { flacFile, "scrambled.flac", scramble },
        { oggFile, "half.ogg", cutInHalf },
        { oggFile, "short.ogg", cutLastBytes },
    };

    for (const auto& c : cases)
    {
        const auto input = makeEdited (c.source, c.name, c.edit);
        const auto output = folder.getChildFile (juce::String (c.name) + ".out.wav");
        const auto result = convert (input, output);
        EXPECT_EQ (result.outcome, ConversionOutcome::damagedInput) << c.name;
        EXPECT_EQ (result.file, juce::File()) << c.name;
        // Inputs go as soon as they are used, so the listing after the loop holds the four good
        // files and whatever a refused conversion left.
        input.deleteFile();
    }

    EXPECT_EQ (folder.listNames(), juce::StringArray ("good.aiff", "good.flac", "good.ogg", "good.wav"));

    // The untouched originals convert.
    for (const auto& file : { wav, aiffFile, flacFile, oggFile })
        EXPECT_EQ (convert (file, folder.getChildFile (file.getFileName() + ".out.wav")).outcome, ConversionOutcome::written) << file.getFileName();
}

//==============================================================================
TEST_F (ConversionFailureTest, RatesOutsideTheRangeConvertedAreRefusedBeforeAnyOutput)
{
    // A header's rate is a claim: 1 Hz to 192 kHz once crashed the
    // resampler, 8 Hz turned 40 KB into gigabytes. The edges themselves
    // convert, to the length they imply.
    const auto source = makeWavInput ("source.wav", 20000);

    struct Case
    {
        juce::uint32 rate;
        float target;
        ConversionOutcome expected;
    };

    // 999 and 6144001 lie one step outside the rates that convert. Their targets are ordinary, and
    // 1000 to 768000 converts at a ratio of 768, so it is the input rate that gets 999 refused,
    // not the ratio.
    const Case cases[] = {
        { 1, 192000.0f, ConversionOutcome::sampleRateOutOfRange },
        { 2, 192000.0f, ConversionOutcome::sampleRateOutOfRange },
        { 8, 192000.0f, ConversionOutcome::sampleRateOutOfRange },
        { 999, 8000.0f, ConversionOutcome::sampleRateOutOfRange },
        { 6144001, 8000.0f, ConversionOutcome::sampleRateOutOfRange },
        { 0x7fffffff, 44100.0f, ConversionOutcome::sampleRateOutOfRange },
        { 1000, 768000.0f, ConversionOutcome::written },
        { 2000, 8000.0f, ConversionOutcome::written },
        { 6144000, 1000.0f, ConversionOutcome::written },
    };

    for (const auto& c : cases)
    {
        const auto name = "rate-" + juce::String ((juce::int64) c.rate);
        SCOPED_TRACE (name);

        // The sample rate is 12 bytes after "fmt ".
        const auto input = makeEdited (source, name + ".wav", [&c] (juce::MemoryBlock& bytes)
                                       {
                                           auto* begin = static_cast<char*> (bytes.getData());
                                           const char tag[] = "fmt ";
                                           auto* fmt = std::search (begin, begin + bytes.getSize(), tag, tag + 4);
                                           // If the tag is missing, the search ends at the end of
                                           // the data and this fails before a byte is written.
                                           ASSERT_LT (fmt + 16, begin + bytes.getSize());
                                           // Low byte first, as WAV stores it: 1000 is 0x3e8 and
                                           // becomes e8 03 00 00.
                                           for (int i = 0; i < 4; ++i)
                                               fmt[12 + i] = (char) (c.rate >> (8 * i)); });
        const auto output = folder.getChildFile (name + "_out.wav");
        const auto result = convert (input, output, nullptr, c.target, 16, 2);

        EXPECT_EQ (result.outcome, c.expected);
        EXPECT_EQ (output.existsAsFile(), c.expected == ConversionOutcome::written);

        if (c.expected == ConversionOutcome::written)
            EXPECT_EQ (result.frames, computeOutputFrames (20000, c.rate, c.target));

        // The largest output here, 20000 frames from 1000 Hz to 768 kHz, has 15360000 frames and
        // takes about 61 MB.
        output.deleteFile();
        input.deleteFile();
    }

    EXPECT_EQ (folder.listNames(), juce::StringArray ("source.wav"));
}

TEST_F (ConversionFailureTest, ACopyInTheTargetFormEndsLikeAConversion)
{
    // Several blocks of the copy: 20 s of 48 kHz 16-bit stereo.
    const auto input = makeWavInput ("same.wav", 48000 * 20);
    const auto original = TestSignals::loadBytes (input);
    const auto output = folder.getChildFile ("out.wav");

    enum class Do
    {
        nothing,
        stop, // a Stop after the first block
        writeOver // the input is written over after the first block
    };

    struct Case
    {
        Do what;
        ConversionOutcome expected;
    };

    // The case that succeeds comes last because its output isn't deleted: an earlier place would
    // make the following cases end with outputExists.
    const Case cases[] = {
        { Do::stop, ConversionOutcome::stopped },
        { Do::writeOver, ConversionOutcome::inputChanged },
        { Do::nothing, ConversionOutcome::copiedInTargetForm },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.expected);
        CopyingObserver observer;
        // A fresh copy for each case, since writeOver changes the file it is given.
        const auto copyOfInput = folder.getChildFile ("copy.wav");
        ASSERT_TRUE (input.copyFileTo (copyOfInput));

        if (c.what == Do::stop)
            observer.stopAtPoll = 2;

        if (c.what == Do::writeOver)
        {
            observer.actionAtPoll = 2;
            observer.action = [&copyOfInput]
            {
                // FileOutputStream opens an existing file at its end, so this adds four bytes. The
                // stream closes as the action returns, before the copying goes on.
                juce::FileOutputStream append (copyOfInput);
                append.write ("more", 4);
            };
        }

        const auto result = convert (copyOfInput, output, &observer, 48000.0f, 16, 2);
        EXPECT_EQ (result.outcome, c.expected);
        ASSERT_TRUE (copyOfInput.deleteFile());

        if (c.what != Do::nothing)
        {
            EXPECT_EQ (result.file, juce::File());
            EXPECT_EQ (folder.listNames(), juce::StringArray ("same.wav"));
            continue;
        }

        EXPECT_EQ (result.file, output);
        // Compares the whole file, header included, and not just the samples.
        EXPECT_TRUE (TestSignals::loadBytes (output) == original);
        ASSERT_FALSE (observer.progress.empty());
        EXPECT_GT (observer.progress.size(), 1u);
        EXPECT_DOUBLE_EQ (observer.progress.back(), 1.0);
    }
}
