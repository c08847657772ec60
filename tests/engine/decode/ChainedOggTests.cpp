// Chained Ogg files as stream rips leave them: links one after another,
// each with headers of its own, whose rate or channels change. Each link is
// made here by ffmpeg from a tone of its own frequency (a stereo link's
// right channel at half the left's level), and the links joined by their
// bytes, which is all a chain is.
#include "AudioFormats.h"
#include "BatchRun.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "FfmpegDecoder.h"
#include "InputFormatTable.h"
#include "ReadAheadDecoder.h"
#include "RecordingOwner.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <gtest/gtest.h>
#include <vector>

using namespace EncodedInputs;

namespace
{
constexpr float level = 0.5f;
// Gives a stereo link's right channel a peak of 0.25 against 0.5 on the left, so swapped or
// wrongly mixed channels show in the measured levels.
constexpr float rightScale = 0.5f;

struct Link
{
    int rate, channels;
    double seconds, frequency;
    const char* options;

    // Frames at the link's own rate, before any conversion: 44100 at 2.0 seconds gives 88200.
    juce::int64 getFrames() const { return juce::roundToInt (rate * seconds); }
};

// The name is also the file name, so its extension takes part in how the input is looked up and in
// the names of the encoded links.
struct Chain
{
    const char* name;
    std::vector<Link> links;
};

// Tests below pick chains[0], chains[2] and chains[3] by position, so a new chain belongs at the
// end. Links of one chain need clearly different frequencies, since each tone is checked to be
// absent from the other links.
const Chain chains[] = {
    { "vorbis.ogg", { { 44100, 2, 2.0, 500.0, "-c:a libvorbis" }, { 48000, 1, 1.5, 1500.0, "-c:a libvorbis" } } },
    { "opus.opus", { { 48000, 2, 2.0, 500.0, "-c:a libopus" }, { 48000, 1, 1.5, 1500.0, "-c:a libopus" } } },
    // Mono first: the stereo link must not come out of a decoder made for one channel.
    { "opus-mono-first.opus", { { 48000, 1, 1.5, 700.0, "-c:a libopus" }, { 48000, 2, 2.0, 1900.0, "-c:a libopus" } } },
    { "flac.oga", { { 44100, 2, 2.0, 500.0, "-c:a flac -sample_fmt s16 -f ogg" }, { 96000, 1, 1.5, 1500.0, "-c:a flac -sample_fmt s32 -f ogg" } } },
    // Links of two codecs.
    { "mixed.ogg", { { 44100, 2, 1.5, 600.0, "-c:a libvorbis" }, { 48000, 2, 1.5, 1700.0, "-c:a libopus -f ogg" } } },
    // Three links, back to the first link's format.
    { "three.ogg", { { 22050, 1, 1.0, 400.0, "-c:a libvorbis" }, { 44100, 2, 1.5, 1100.0, "-c:a libvorbis" }, { 22050, 1, 1.0, 2300.0, "-c:a libvorbis" } } },
};

class ChainedOggTest : public testing::Test
{
protected:
    ChainedOggTest() { registerAudioFormats (formats); }

    // Writes the joined file and returns it. The encoded links stay in the folder beside it, and
    // the test of a cut chain reads the last one back to learn its size.
    juce::File makeChain (const Chain& chain)
    {
        const auto file = folder.getChildFile (chain.name);
        juce::MemoryBlock bytes;

        for (size_t i = 0; i < chain.links.size(); ++i)
        {
            const auto& link = chain.links[i];
            juce::AudioBuffer<float> tone (TestSignals::sine (link.channels, (int) link.getFrames(), link.frequency, link.rate, level));

            if (link.channels == 2)
                tone.applyGain (1, 0, tone.getNumSamples(), rightScale);

            // This name is reused by the next chain and overwritten, while the encoded link
            // carries the chain's name and so stays apart.
            const auto source = folder.getChildFile ("source" + juce::String ((int) i) + ".wav");
            const auto encoded = folder.getChildFile ("link" + juce::String ((int) i) + "_" + chain.name);
            EXPECT_TRUE (TestSignals::writeWav (source, tone, link.rate, 24));
            encode (source, encoded, link.options);
            const auto linkBytes = TestSignals::loadBytes (encoded);
            bytes.append (linkBytes.getData(), linkBytes.getSize());
        }

        EXPECT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
        return file;
    }

    ConversionResult convert (const juce::File& input, int rate, int bits, int channels)
    {
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
        // The same output name serves each target of a chain. Deleting it first means that a file
        // found afterwards came from this conversion, which the test of a cut chain relies on.
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, bits, channels);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};

/** Where each link's output begins, and where the last one ends. */
std::vector<juce::int64> getJoins (const Chain& chain, int outputRate)
{
    // Holds one entry more than there are links, so link i runs from joins[i] to joins[i + 1]. For
    // vorbis.ogg at 48000 these are 0, 96000 and 168000. Each link is converted to output frames
    // by itself and then summed, so rounding happens per link.
    std::vector<juce::int64> joins { 0 };

    for (const auto& link : chain.links)
        joins.push_back (joins.back() + computeOutputFrames (link.getFrames(), link.rate, outputRate));

    return joins;
}

/** The level of `frequency` in each channel over [from, from + length). */
std::vector<double> levelsAt (const TestSignals::Contents& contents, juce::int64 from, int length, double frequency)
{
    std::vector<double> levels;

    for (int ch = 0; ch < contents.numChannels; ++ch)
        levels.push_back (TestSignals::amplitudeAt (contents.floats.getReadPointer (ch, (int) from), length, frequency, contents.sampleRate));

    return levels;
}

/** What each channel of a link comes out at: mono goes to both, stereo to
    one as the mean of the two. */
std::vector<double> expectedLevels (const Link& link, int outputChannels)
{
    const auto right = link.channels == 2 ? level * rightScale : level;

    // A stereo link gives (0.5 + 0.25) / 2 = 0.375. A mono link has right equal to level, so the
    // same formula leaves it at 0.5.
    if (outputChannels == 1)
        return { (level + right) / 2.0 };

    return { level, right };
}

TEST_F (ChainedOggTest, EveryLinkIsConvertedWholeAtTheOutputFormat)
{
    struct Target
    {
        int rate, bits, channels;
    };

    // Between them the targets cover both output layouts, and links that need resampling beside
    // links that don't: at 48000 the first link of vorbis.ogg changes rate and the second keeps
    // it.
    const Target targets[] = { { 48000, 16, 2 }, { 44100, 24, 1 } };

    for (const auto& chain : chains)
    {
        const auto file = makeChain (chain);

        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (chain.name) + " to " + juce::String (target.rate) + "/" + juce::String (target.bits) + "/" + juce::String (target.channels));
            const auto result = convert (file, target.rate, target.bits, target.channels);
            ASSERT_EQ (result.outcome, ConversionOutcome::written);

            const auto contents = TestSignals::read (result.file);
            ASSERT_EQ (contents.sampleRate, target.rate);
            ASSERT_EQ (contents.numChannels, target.channels);
            EXPECT_EQ (contents.bitsPerSample, target.bits);

            const auto joins = getJoins (chain, target.rate);
            // Allows one frame of difference per link, as rounding may differ at each join.
            EXPECT_NEAR ((double) contents.length, (double) joins.back(), (double) chain.links.size());
            // The windows below are placed by joins and read through raw pointers, so an output
            // that is too short has to stop the test here.
            ASSERT_GE (contents.length, joins.back() - (juce::int64) chain.links.size());

            for (size_t i = 0; i < chain.links.size(); ++i)
            {
                const auto& link = chain.links[i];
                const auto expected = expectedLevels (link, target.channels);

                // The middle of the link: its own tone, at its level, and
                // nothing of its neighbours'.
                const auto middle = (joins[i] + joins[i + 1]) / 2 - 2048;
                // The window is 4096 frames centred on the midpoint: for a link from 0 to 96000 it
                // covers 45952 to 50048.
                const auto own = levelsAt (contents, middle, 4096, link.frequency);

                for (size_t ch = 0; ch < own.size(); ++ch)
                    EXPECT_NEAR (own[ch], expected[ch], 0.03) << "link " << i << ", channel " << ch;

                for (size_t j = 0; j < chain.links.size(); ++j)
                    if (j != i)
                        for (const auto other : levelsAt (contents, middle, 4096, chain.links[j].frequency))
                            EXPECT_LT (other, 0.01) << "link " << j << "'s tone in link " << i;

                // Either side of the join, just clear of it: one tone
                // stops where the next begins.
                if (i + 1 < chain.links.size())
                {
                    const auto& next = chain.links[i + 1];
                    // For a join at 96000 the windows cover 93352 to 95400 and 96600 to 98648. The
                    // margin keeps the change of tone itself out of both, since it would spread
                    // over other frequencies.
                    constexpr int margin = 600, window = 2048;
                    const auto before = joins[i + 1] - margin - window, after = joins[i + 1] + margin;

                    // The lowest level expected is 0.25, in the right channel of a stereo link, so
                    // 0.2 holds for all the chains and both targets.
                    for (const auto amplitude : levelsAt (contents, before, window, link.frequency))
                        EXPECT_GT (amplitude, 0.2) << "before join " << i;
                    for (const auto amplitude : levelsAt (contents, before, window, next.frequency))
                        EXPECT_LT (amplitude, 0.01) << "before join " << i;
                    for (const auto amplitude : levelsAt (contents, after, window, next.frequency))
                        EXPECT_GT (amplitude, 0.2) << "after join " << i;
                    for (const auto amplitude : levelsAt (contents, after, window, link.frequency))
                        EXPECT_LT (amplitude, 0.01) << "after join " << i;

                    // Right up to the join and right after it, sound: the
                    // resampler's tail was not lost, nor the next link's
                    // start.
                    for (int ch = 0; ch < contents.numChannels; ++ch)
                    {
                        const auto* samples = contents.floats.getReadPointer (ch);
                        // Covers 200 to 10 frames before the join and 10 to 200 after it. The 10
                        // frames left out on either side absorb a join that is off by a frame or
                        // so.
                        const auto tail = rms (samples + joins[i + 1] - 200, 190), head = rms (samples + joins[i + 1] + 10, 190);
                        // Dividing by the square root of 2 turns a sine's peak into its RMS, and
                        // half of that is enough to pass: a peak of 0.25 needs about 0.088.
                        // Silence at the end of a link fails.
                        EXPECT_GT (tail, 0.5 * expected[(size_t) ch] / std::sqrt (2.0)) << "end of link " << i << ", channel " << ch;
                        EXPECT_GT (head, 0.5 * expectedLevels (next, target.channels)[(size_t) ch] / std::sqrt (2.0)) << "start of link " << i + 1 << ", channel " << ch;
                    }
                }
            }
        }
    }
}

/** Reads a decoder to its end: the frames of each part in one format, and
    each part's format. */
struct Parts
{
    // Runs parallel to formats: entry i of both describes the same part. When damaged is set, the
    // last count covers just what was read before the failure.
    std::vector<juce::int64> frames;
    std::vector<BlockDecoder::Format> formats;
    bool damaged = false;
};

// The caller passes the first format because the decoder is already open in it; beginNextFormat
// supplies the later ones.
Parts readParts (BlockDecoder& decoder, BlockDecoder::Format first)
{
    Parts parts;
    parts.formats.push_back (first);
    parts.frames.push_back (0);

    for (;;)
    {
        const float* const* frames = nullptr;
        // A negative count means damage, a positive one frames in the current format, and zero the
        // end of that format, which may or may not be the end of the file.
        const auto numRead = decoder.readInPlace (frames, 4096);

        if (numRead < 0)
        {
            parts.damaged = true;
            return parts;
        }

        if (numRead > 0)
        {
            parts.frames.back() += numRead;
            continue;
        }

        // Asked after a zero read, this tells the two ends apart: a format means another link
        // follows, and no value means the file is finished.
        const auto next = decoder.beginNextFormat();

        if (! next.has_value())
            return parts;

        parts.formats.push_back (*next);
        parts.frames.push_back (0);
    }
}

TEST_F (ChainedOggTest, TheDecoderTellsWhereEachLinkBeginsAndInWhatFormat)
{
    for (const auto& chain : chains)
    {
        const auto file = makeChain (chain);

        for (const bool readAhead : { false, true })
        {
            for (const bool mono : { false, true })
            {
                SCOPED_TRACE (juce::String (chain.name) + (readAhead ? ", read ahead" : ", read here") + (mono ? ", mono" : ", as it is"));
                // The table entry is found by file name and dereferenced, so a chain's extension
                // has to be one the table knows.
                auto decoder = std::make_unique<FfmpegDecoder> (file, *InputFormatTable::findForFileName (file.getFileName()));
                ASSERT_EQ (decoder->open(), FfmpegDecoder::Status::ok);

                if (mono)
                    decoder->setMixToMono();

                // Taken after setMixToMono, so that it describes the mixed output, and before the
                // decoder is moved into the reader below.
                const auto first = decoder->getDeliveredFormat();
                std::unique_ptr<BlockDecoder> reader;

                // The read-ahead decoder is given the channel count of the first link alone. With
                // opus-mono-first.opus that is 1, and the second link must still arrive with 2.
                if (readAhead)
                    reader = std::make_unique<ReadAheadDecoder> (std::move (decoder), first.numChannels, 1000);
                else
                    reader = std::move (decoder);

                const auto parts = readParts (*reader, first);
                ASSERT_FALSE (parts.damaged);
                // Also guards the indexing below, as formats has as many entries as frames.
                ASSERT_EQ (parts.frames.size(), chain.links.size());

                for (size_t i = 0; i < chain.links.size(); ++i)
                {
                    const auto& link = chain.links[i];
                    const auto& format = parts.formats[i];
                    // Exact, unlike the converted lengths: nothing is resampled here, so a codec's
                    // padding left in at either end of a link would show as extra frames.
                    EXPECT_EQ (parts.frames[i], link.getFrames()) << "link " << i;
                    EXPECT_EQ (format.sampleRate, link.rate) << "link " << i;
                    EXPECT_EQ (format.numChannels, mono ? 1 : link.channels) << "link " << i;
                }

                // FLAC's integers stay exact, 16 bits and then 24, unless two channels are mixed into one.
                if (juce::String (chain.name) == "flac.oga")
                {
                    EXPECT_EQ (parts.formats[0].integerBits, mono ? 0 : 16);
                    EXPECT_EQ (parts.formats[1].integerBits, 24);
                }
            }
        }
    }
}

TEST_F (ChainedOggTest, AChainCutInsideItsLastLinkIsDamaged)
{
    for (const auto& chain : { chains[0], chains[3] })
    {
        SCOPED_TRACE (chain.name);
        const auto file = makeChain (chain);
        auto bytes = TestSignals::loadBytes (file);
        // The last link's own file, left in the folder by makeChain, gives its size within the
        // chain.
        const auto lastLink = TestSignals::loadBytes (folder.getChildFile ("link" + juce::String ((int) chain.links.size() - 1) + "_" + chain.name));
        // Removing half of the last link's bytes leaves the links before it complete, so the
        // damage appears only after good audio has been decoded.
        ASSERT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize() - lastLink.getSize() / 2));

        const auto result = convert (file, 48000, 16, 2);
        EXPECT_EQ (result.outcome, ConversionOutcome::damagedInput);
        // The part converted before the damage must not be left behind as an output.
        EXPECT_FALSE (file.getSiblingFile (file.getFileNameWithoutExtension() + "_out.wav").exists());
    }
}

TEST_F (ChainedOggTest, ABatchConvertsChainsWhole)
{
    juce::StringArray entries;

    for (const auto& chain : { chains[0], chains[2] })
        entries.add (makeChain (chain).getFullPathName());

    RecordingOwner owner;
    const auto batch = std::make_shared<BatchRun> (entries, juce::StringArray(), BatchRun::Settings { 32000, 16, 2 }, owner, []
                                                   { return false; });
    batch->run (2);

    const auto lines = owner.getLines();
    // One line is expected per input. The loop below looks lines up by content, so the order in
    // which the inputs finish doesn't matter.
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");

    for (const auto& chain : { chains[0], chains[2] })
    {
        const auto input = folder.getChildFile (chain.name);
        // The batch names its outputs by rate, bits and channels, so this suffix has to match the
        // settings above.
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_32000_16_2.wav");
        EXPECT_TRUE (lines.contains (input.getFullPathName() + "    =>    " + output.getFullPathName())) << lines.joinIntoString ("\n");
        // For vorbis.ogg at 32000 this is 64000 + 48000 = 112000 frames, give or take 2. Losing
        // the second link would miss by far more.
        EXPECT_NEAR ((double) TestSignals::read (output).length, (double) getJoins (chain, 32000).back(), (double) chain.links.size());
    }
}
} // namespace
