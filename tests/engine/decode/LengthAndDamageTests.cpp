// The length and damage rules, one row per shape of file as other tools
// write them: each made here by ffmpeg from a generated tone and reshaped
// where the shape needs it (a tag appended, sizes left open, links joined),
// then converted at its own rate, so that the output holds exactly the
// frames the file does, or nothing at all.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "EncodedInputs.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

using namespace EncodedInputs;

namespace
{
// Each row of the table pairs a function that builds an input file with the outcome and frame
// count its conversion must give. The helpers below build files by hand or patch their bytes, and
// the fixture supplies the folder, the source tones and the conversion itself. For each row the
// loop sets how decoding is split, builds the file, converts it and compares the outcome. Written
// files are then measured for length and for the tone at three places. The split setting is shared
// with the decoder and outlives a row, so the loop sets it each time and the fixture's destructor
// sets it once more.
constexpr double toneFrequency = 1000.0;
// Half of full scale. The loop divides the measured amplitude by it, so sources and hand-written
// files must both use it.
constexpr float level = 0.5f;

// Keeps the registered formats and the temporary folder for the whole test, so rows share one
// folder and can meet each other's files.
class LengthAndDamageTest : public testing::Test
{
protected:
    LengthAndDamageTest() { registerAudioFormats (formats); }
    // The split setting is not held by the fixture, so it is set again here for tests that run
    // later in the same process. The destructor also runs when an ASSERT leaves the test body
    // early.
    ~LengthAndDamageTest() override { setDecodingInPieces (20 * 48000, 1 << 17); }

    /** A tone of `seconds` at `rate`, as a 24-bit WAV. */
    juce::File makeSource (int rate, int channels, double seconds)
    {
        // Rate, channels and length are all in the name, so rows that need the same tone share one
        // file and a different length gets its own.
        const auto file = folder.getChildFile ("source_" + juce::String (rate) + "_" + juce::String (channels) + "_" + juce::String (seconds) + ".wav");

        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // this method returns a file.
        if (! file.existsAsFile())
            EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::sine (channels, juce::roundToInt (rate * seconds), toneFrequency, rate, level), rate, 24));

        return file;
    }

    // Encodes the shared source tone into the folder under `name`. The source is made on first
    // use, so rows may run in any order.
    juce::File encoded (const juce::String& name, int rate, int channels, double seconds, const juce::String& options)
    {
        const auto file = folder.getChildFile (name);
        encode (makeSource (rate, channels, seconds), file, options);
        return file;
    }

    ConversionResult convert (const juce::File& input, int rate, int channels)
    {
        // The extension is dropped, so cut.flac and cut.wav both lead to cut_out.wav. Deleting it
        // first ensures that a file found afterwards comes from this conversion and not from an
        // earlier row.
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");
        output.deleteFile();
        return convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) rate, 24, channels);
    }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};

// The length ends at the first zero byte, and the terminator is left out. Text with zeros inside
// needs an explicit length, as in apeTag.
juce::MemoryBlock bytesOf (const char* text)
{
    return { text, std::strlen (text) };
}

juce::MemoryBlock id3v1Tag()
{
    // An ID3v1 tag has a fixed size of 128 bytes. The block starts zeroed, so the 13 characters
    // copied (3 of "TAG", 10 of title) leave the other fields empty.
    juce::MemoryBlock tag (128, true);
    std::memcpy (tag.getData(), "TAGEdge title", 13);
    return tag;
}

// Header, one item and footer, 32 + 19 + 32 = 83 bytes. The same function writes header and
// footer, which differ only in their flags.
juce::MemoryBlock apeTag()
{
    juce::MemoryOutputStream tag;
    const auto writeHeader = [&] (uint32_t flags)
    {
        tag.write ("APETAGEX", 8);
        tag.writeInt (2000);
        // The header itself is not counted. The item takes 4 + 4 + 10 + 1 = 19 bytes, so this
        // number must change with the title below.
        tag.writeInt (32 + 19); // the item and the footer
        tag.writeInt (1);
        tag.writeInt ((int) flags);
        tag.writeInt64 (0);
    };

    // The top bit says that the tag has a header, and bit 29 marks this one as the header; the
    // footer is written without bit 29.
    writeHeader (0xa0000000u);
    tag.writeInt (4);
    tag.writeInt (0);
    // The key ends in a zero byte, so the length of 10 is given by hand: 5 for the key, 1 for the
    // zero, 4 for the value.
    tag.write ("Title\0Edge", 10);
    tag.write ("\0", 1);
    writeHeader (0x80000000u);
    return tag.getMemoryBlock();
}

juce::MemoryBlock lyrics3Tag()
{
    const juce::String body = "LYRICSBEGININD0000210LYR00010[00:00]la!";
    // The size field covers the body alone, in six digits: 39 characters here give "000039", then
    // the end mark follows. The body's own field sizes, 00002 and 00010, are typed in and must
    // match their text.
    juce::MemoryBlock tag = bytesOf ((body + juce::String (body.length()).paddedLeft ('0', 6) + "LYRICS200").toRawUTF8());
    // A Lyrics3 block sits in front of an ID3v1 tag, so that tag has to be the last 128 bytes of
    // the file.
    tag.append (id3v1Tag().getData(), 128);
    return tag;
}

// Rewrites the file with the bytes at its end and leaves the header's sizes as they were. A failed
// ASSERT here leaves only this helper: the caller goes on, with the test marked as failed.
void append (const juce::File& file, const juce::MemoryBlock& bytes)
{
    auto all = TestSignals::loadBytes (file);
    all.append (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (TestSignals::saveBytes (file, all.getData(), all.getSize()));
}

/** `first` followed by `second`, as joining two files makes a chain. */
void join (const juce::File& first, const juce::File& second, const juce::File& chain)
{
    // The bytes are joined unchanged, so each link keeps its own headers. `chain` is a third file,
    // and the two links stay as they were.
    auto all = TestSignals::loadBytes (first);
    const auto more = TestSignals::loadBytes (second);
    all.append (more.getData(), more.getSize());
    ASSERT_TRUE (TestSignals::saveBytes (chain, all.getData(), all.getSize()));
}

/** Overwrites the size of the first chunk with this id ("RIFF": the
    form's own); for "ds64", the 64-bit size of the data it stands for. */
void setWavSize (const juce::File& file, const char* chunk, uint32_t size)
{
    auto bytes = TestSignals::loadBytes (file);
    auto* data = static_cast<char*> (bytes.getData());

    // Looks at every byte position for the id and does not walk the chunks, so the first match
    // counts, wherever it is. The bound of 28 keeps the furthest write, bytes 16 to 23 after the
    // match, inside the file.
    for (size_t at = 0; at + 28 <= bytes.getSize(); ++at)
    {
        if (std::memcmp (data + at, chunk, 4) != 0)
            continue;

        // In a ds64 chunk the data size comes after the id, the chunk's own size and the 64-bit
        // RIFF size: 4 + 4 + 8 = 16 bytes in. Elsewhere the size follows the id directly.
        const bool isDs64 = std::strcmp (chunk, "ds64") == 0;

        // Lowest byte first, as WAV stores numbers. The size is widened to 64 bits because the
        // ds64 case shifts by up to 56, which a 32-bit value does not allow.
        for (int i = 0; i < (isDs64 ? 8 : 4); ++i)
            data[at + (isDs64 ? 16 : 4) + (size_t) i] = (char) (((juce::uint64) size >> (8 * i)) & 0xff);

        ASSERT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
        return;
    }

    FAIL() << "no " << chunk << " in " << file.getFileName();
}

/** A WAVE_FORMAT_EXTENSIBLE file of 24-bit integers in 32-bit containers,
    left-justified, as recorders write them. */
void writeExtensible24In32 (const juce::File& file, int rate, int channels, int numFrames)
{
    juce::MemoryOutputStream out;
    const auto dataSize = numFrames * channels * 4;
    out.write ("RIFF", 4);
    // What follows this field: "WAVE", the fmt chunk's header and 40 bytes, the data chunk's
    // header and the samples. For 264600 stereo frames that is 60 + 2116800 = 2116860.
    out.writeInt (4 + 8 + 40 + 8 + dataSize);
    out.write ("WAVEfmt ", 8);
    out.writeInt (40);
    out.writeShort ((short) 0xfffe);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    // The bytes of the fmt chunk still to come: 2 for the valid bits, 4 for the speaker mask and
    // 16 for the format's identifier.
    out.writeShort (22);
    out.writeShort (24); // valid bits
    // The speaker mask: front left and right for two channels, front centre otherwise. It names
    // one speaker for any count but two, so the function suits mono and stereo.
    out.writeInt (channels == 2 ? 3 : 4);
    const uint8_t pcm[] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    out.write (pcm, sizeof (pcm));
    out.write ("data", 4);
    out.writeInt (dataSize);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto value = (int) std::lround (level * 8388607.0 * std::sin (juce::MathConstants<double>::twoPi * toneFrequency * i / rate));

        // Multiplying by 256 moves the 24 bits to the top of the container and leaves the low byte
        // zero. Even a full-scale 8388607 becomes 2147483392, which still fits an int.
        for (int ch = 0; ch < channels; ++ch)
            out.writeInt (value * 256);
    }

    ASSERT_TRUE (TestSignals::saveBytes (file, out.getData(), out.getDataSize()));
}

/** Raw GSM 6.10 blocks in AIFF-C, the last cut to `lastBlockBytes`, as audio
    editors write them: the frame count in COMM counts blocks. */
void wrapGsmInAifc (const juce::File& rawGsm, const juce::File& file, int lastBlockBytes)
{
    // GSM 6.10 packs 160 frames into 33 bytes. Two seconds at 8000 Hz are 16000 frames, so 100
    // blocks; with a last block of 20 bytes the audio is 99 * 33 + 20 = 3287 bytes.
    constexpr int blockBytes = 33;
    const auto raw = TestSignals::loadBytes (rawGsm);
    const auto blocks = (int) raw.getSize() / blockBytes;
    const auto audioBytes = (blocks - 1) * blockBytes + lastBlockBytes;

    // COMM and the form's body are built in memory first, because each is preceded by its size.
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1);
    // All blocks are counted here, including the last one when it is cut.
    comm.writeIntBigEndian (blocks);
    comm.writeShortBigEndian (16);
    const uint8_t rate8000[] = { 0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0 }; // 80-bit extended
    comm.write (rate8000, sizeof (rate8000));
    // The codec's id, then its name as a counted string: a length byte of 8, eight characters, and
    // a zero that makes the string's 9 bytes even. The 14 includes that zero.
    comm.write ("GSM \x08GSM 6.10\0", 14);

    juce::MemoryOutputStream body;
    body.write ("AIFCFVER", 8);
    body.writeIntBigEndian (4);
    body.writeIntBigEndian ((int) 0xa2805140);
    body.write ("COMM", 4);
    body.writeIntBigEndian ((int) comm.getDataSize());
    body << comm.getMemoryBlock();
    body.write ("SSND", 4);
    // The 8 bytes are the offset and block size fields, written as one zero below; they belong to
    // the chunk's size.
    body.writeIntBigEndian (8 + audioBytes);
    body.writeInt64 (0);
    body.write (raw.getData(), (size_t) audioBytes);

    // Chunks start at even positions, so 3287 bytes of audio get one byte of padding. SSND's size
    // leaves it out, but the form's size, taken from the whole body, includes it.
    if (audioBytes % 2 != 0)
        body.writeByte (0);

    juce::MemoryOutputStream form;
    form.write ("FORM", 4);
    form.writeIntBigEndian ((int) body.getDataSize());
    form << body.getMemoryBlock();
    ASSERT_TRUE (TestSignals::saveBytes (file, form.getData(), form.getDataSize()));
}

/** Overwrites the total samples a FLAC file's STREAMINFO declares. */
void setFlacTotalSamples (const juce::File& file, juce::int64 total)
{
    // Patches the count in place and leaves the audio frames alone, so the declared length is the
    // only thing that disagrees. Bytes up to 25 are written, hence the size check.
    auto bytes = TestSignals::loadBytes (file);
    ASSERT_GT (bytes.getSize(), (size_t) 26);
    auto* data = static_cast<uint8_t*> (bytes.getData());
    // The fixed positions below hold only when the stream mark opens the file and STREAMINFO comes
    // right after it, so a file with something in front is refused.
    ASSERT_EQ (std::memcmp (data, "fLaC", 4), 0);

    // 36 bits, from the low nibble of byte 21 on.
    data[21] = (uint8_t) ((data[21] & 0xf0) | ((total >> 32) & 0x0f));

    // The low 32 bits, highest byte first. A total of 269600 is 0x41d20, so bytes 22 to 25 become
    // 00 04 1d 20 and the nibble above stays 0. The high nibble of byte 21 belongs to the sample
    // depth and is kept.
    for (int i = 0; i < 4; ++i)
        data[22 + i] = (uint8_t) ((total >> (24 - 8 * i)) & 0xff);

    ASSERT_TRUE (TestSignals::saveBytes (file, bytes.getData(), bytes.getSize()));
}
} // namespace

//==============================================================================
TEST_F (LengthAndDamageTest, EveryShapeGivesAllItsFramesOrNothing)
{
    using Outcome = ConversionOutcome;

    // One row: how to build the input and what its conversion must give. `make` runs when the loop
    // reaches the row, not when the table is built, so the builders return functions and not
    // files.
    struct Case
    {
        const char* name;
        int rate, channels; // of the file, and so of the output
        std::function<juce::File()> make;
        Outcome outcome;
        juce::int64 frames; // when written: exactly these
        bool inPieces = false; // decoded in pieces however short
    };

    // The inner function copies its captures, so the tag lives on in the table after this call
    // returns. The names and options are kept as pointers, which is enough for string literals.
    const auto tagged = [this] (const char* name, const char* options, double seconds, juce::MemoryBlock tag)
    {
        return [=]
        {
            const auto file = encoded (name, 44100, 2, seconds, options);
            append (file, tag);
            return file;
        };
    };

    // The first link is 6 seconds at 48000 Hz in stereo, the second 2 seconds in the given shape.
    // A second link at 44100 Hz has 88200 frames, which make 96000 at the output's rate, so the
    // total is 8 * 48000 there too.
    const auto chained = [this] (const char* name, const char* options, int secondRate, int secondChannels)
    {
        return [=]
        {
            const auto first = encoded (juce::String ("first_") + name, 48000, 2, 6.0, options);
            const auto second = encoded (juce::String ("second_") + name, secondRate, secondChannels, 2.0, options);
            const auto chain = folder.getChildFile (name);
            join (first, second, chain);
            return chain;
        };
    };

    // A size of 1 means that the field stays as ffmpeg wrote it. 0 and 0xffffffff are both real
    // values to write, so neither could serve as that mark.
    const auto wavWithSizes = [this] (const char* name, uint32_t riffSize, uint32_t dataSize)
    {
        return [=]
        {
            const auto file = encoded (name, 44100, 2, 6.0, "-c:a pcm_s16le");

            if (riffSize != 1)
                setWavSize (file, "RIFF", riffSize);

            if (dataSize != 1)
                setWavSize (file, "data", dataSize);

            return file;
        };
    };

    // A source of 0 seconds is a valid WAV with no frames, so the encoder runs as usual and writes
    // a file without audio.
    const auto empty = [this] (const char* name, const char* options)
    {
        return [=]
        { return encoded (name, 44100, 2, 0.0, options); };
    };

    // The file really holds 6 * 44100 = 264600 frames; `total` is only what its header says.
    const auto claiming = [this] (const char* name, juce::int64 total)
    {
        return [=]
        {
            const auto file = encoded (name, 44100, 2, 6.0, "-c:a flac");
            setFlacTotalSamples (file, total);
            return file;
        };
    };

    // Cut in the middle of a frame, nothing after it.
    const auto truncated = [this] (const char* name)
    {
        return [=]
        {
            const auto file = encoded (name, 44100, 2, 6.0, "-c:a flac");
            reshape (file, {}, 0, (size_t) file.getSize() * 2 / 3);
            return file;
        };
    };

    // The frame counts are at the output's rate, which is the row's own. The name in the first
    // column labels failures, and the builder gets the file's name separately, so the two have to
    // be kept alike.
    const Case cases[] = {
        // Links one after another: every link, in order, whole.
        { "chain.ogg", 48000, 2, chained ("chain.ogg", "-c:a libvorbis", 48000, 2), Outcome::written, 8 * 48000 },
        { "chain.opus", 48000, 2, chained ("chain.opus", "-c:a libopus", 48000, 2), Outcome::written, 8 * 48000 },
        { "chain.oga", 48000, 2, chained ("chain.oga", "-c:a flac", 48000, 2), Outcome::written, 8 * 48000 },
        // A link in another rate or channel count: at the output's, as long as its own frames make.
        { "chain-rate.ogg", 48000, 2, chained ("chain-rate.ogg", "-c:a libvorbis", 44100, 2), Outcome::written, 8 * 48000 },
        { "chain-mono.opus", 48000, 2, chained ("chain-mono.opus", "-c:a libopus", 48000, 1), Outcome::written, 8 * 48000 },
        { "chain-cut.ogg", 48000, 2, [this]
          {
              // The first link cut in the middle, the second joined to it.
              const auto first = encoded ("first_chain-cut.ogg", 48000, 2, 6.0, "-c:a libvorbis");
              const auto second = encoded ("second_chain-cut.ogg", 48000, 2, 2.0, "-c:a libvorbis");
              // Only the first link is cut. The second is whole, so this row shows that a good
              // link after the damage does not make up for it.
              reshape (first, {}, 0, (size_t) first.getSize() / 2);
              const auto chain = folder.getChildFile ("chain-cut.ogg");
              join (first, second, chain);
              return chain;
          },
          Outcome::damagedInput,
          0 },

        // Bytes after the last frame are no damage.
        { "id3v1.flac", 44100, 2, tagged ("id3v1.flac", "-c:a flac", 6.0, id3v1Tag()), Outcome::written, 6 * 44100 },
        { "ape.flac", 44100, 2, tagged ("ape.flac", "-c:a flac", 6.0, apeTag()), Outcome::written, 6 * 44100 },
        { "lyrics3.flac", 44100, 2, tagged ("lyrics3.flac", "-c:a flac", 6.0, lyrics3Tag()), Outcome::written, 6 * 44100 },
        { "zeros.flac", 44100, 2, tagged ("zeros.flac", "-c:a flac", 6.0, juce::MemoryBlock (4096, true)), Outcome::written, 6 * 44100 },
        { "pieces-ape.flac", 44100, 2, tagged ("pieces-ape.flac", "-c:a flac", 6.0, apeTag()), Outcome::written, 6 * 44100, true },
        { "pieces-zeros.flac", 44100, 2, tagged ("pieces-zeros.flac", "-c:a flac", 6.0, juce::MemoryBlock (4096, true)), Outcome::written, 6 * 44100, true },
        { "id3v1.mp3", 44100, 2, tagged ("id3v1.mp3", "-c:a libmp3lame", 6.0, id3v1Tag()), Outcome::written, 6 * 44100 },
        { "ape.mp3", 44100, 2, tagged ("ape.mp3", "-c:a libmp3lame", 6.0, apeTag()), Outcome::written, 6 * 44100 },
        { "lyrics3.mp3", 44100, 2, tagged ("lyrics3.mp3", "-c:a libmp3lame", 6.0, lyrics3Tag()), Outcome::written, 6 * 44100 },
        { "zeros.mp3", 44100, 2, tagged ("zeros.mp3", "-c:a libmp3lame", 6.0, juce::MemoryBlock (4096, true)), Outcome::written, 6 * 44100 },
        { "pieces-lyrics3.mp3", 44100, 2, tagged ("pieces-lyrics3.mp3", "-c:a libmp3lame", 6.0, lyrics3Tag()), Outcome::written, 6 * 44100, true },

        // Sizes left open: read to the end of the file.
        { "piped.wav", 44100, 2, wavWithSizes ("piped.wav", 0xffffffffu, 0xffffffffu), Outcome::written, 6 * 44100 },
        { "crashed.wav", 44100, 2, wavWithSizes ("crashed.wav", 0, 0), Outcome::written, 6 * 44100 },
        { "open-riff.wav", 44100, 2, wavWithSizes ("open-riff.wav", 0xffffffffu, 1), Outcome::written, 6 * 44100 },
        { "open-ds64.wav", 44100, 2, [this]
          {
              const auto file = encoded ("open-ds64.wav", 44100, 2, 6.0, "-c:a pcm_s16le -rf64 always");
              // The option makes ffmpeg write a ds64 chunk even for a short file; without that
              // chunk setWavSize would fail the test.
              setWavSize (file, "ds64", 0);
              return file;
          },
          Outcome::written,
          6 * 44100 },

        // Shapes FFmpeg reads its own way.
        { "alac.caf", 44100, 2, [this]
          { return encoded ("alac.caf", 44100, 2, 6.0, "-c:a alac"); },
          Outcome::written,
          6 * 44100 },
        { "extensible.wav", 44100, 2, [this]
          {
              const auto file = folder.getChildFile ("extensible.wav");
              writeExtensible24In32 (file, 44100, 2, 6 * 44100);
              return file;
          },
          Outcome::written,
          6 * 44100 },
        { "gsm.aifc", 8000, 1, [this]
          {
              const auto raw = encoded ("gsm.gsm", 8000, 1, 2.0, "-c:a gsm -f gsm");
              const auto file = folder.getChildFile ("gsm.aifc");
              // The last block has 20 of its 33 bytes, and SSND's size agrees with that, so the
              // file is not damaged. The incomplete block is left out of the output: 99 * 160 =
              // 15840 frames, which is 2 * 8000 - 160.
              wrapGsmInAifc (raw, file, 20);
              return file;
          },
          Outcome::written,
          2 * 8000 - 160 },

        // No audio: one outcome, whatever the format.
        { "empty.wav", 44100, 2, empty ("empty.wav", "-c:a pcm_s16le"), Outcome::noAudio, 0 },
        { "empty.aiff", 44100, 2, empty ("empty.aiff", ""), Outcome::noAudio, 0 },
        { "empty.flac", 44100, 2, empty ("empty.flac", "-c:a flac"), Outcome::noAudio, 0 },
        { "empty.ogg", 44100, 2, [this]
          {
              // ffmpeg's own writes no last page for a stream without audio.
              const auto file = folder.getChildFile ("empty.ogg");
              juce::OggVorbisAudioFormat ogg;
              EXPECT_TRUE (TestSignals::write (ogg, file, juce::AudioBuffer<float> (2, 0), 44100, 16));
              return file;
          },
          Outcome::noAudio,
          0 },
        { "empty.caf", 44100, 2, empty ("empty.caf", ""), Outcome::noAudio, 0 },

        // Cut short, tag or not: nothing written.
        { "cut.flac", 44100, 2, [this]
          {
              const auto file = encoded ("cut.flac", 44100, 2, 6.0, "-c:a flac");
              // The cut comes before the tag is added. The other way round, the 3000 bytes removed
              // would include the 83 of the tag, and nothing would follow the damage.
              reshape (file, {}, 0, (size_t) file.getSize() - 3000);
              append (file, apeTag());
              return file;
          },
          Outcome::damagedInput,
          0 },
        { "pieces-cut.flac", 44100, 2, [this]
          {
              const auto file = encoded ("pieces-cut.flac", 44100, 2, 6.0, "-c:a flac");
              reshape (file, {}, 0, (size_t) file.getSize() - 3000);
              append (file, id3v1Tag());
              return file;
          },
          Outcome::damagedInput,
          0,
          true },
        { "cut-gsm.aifc", 8000, 1, [this]
          {
              const auto raw = encoded ("cut-gsm.gsm", 8000, 1, 2.0, "-c:a gsm -f gsm");
              const auto file = folder.getChildFile ("cut-gsm.aifc");
              wrapGsmInAifc (raw, file, 33);
              // Unlike gsm.aifc, the sizes here still promise a whole last block, and the file
              // ends before it does. That difference makes this one damaged.
              reshape (file, {}, 0, (size_t) file.getSize() - 10); // inside the last block
              return file;
          },
          Outcome::damagedInput,
          0 },
        { "cut.wav", 44100, 2, [this]
          {
              const auto file = encoded ("cut.wav", 44100, 2, 6.0, "-c:a pcm_s16le");
              // The header still declares the full length. A definite size that the file does not
              // reach is damage, whereas the open sizes above mean reading to the end.
              reshape (file, {}, 0, (size_t) file.getSize() / 2);
              return file;
          },
          Outcome::damagedInput,
          0 },
        // A length declared other than the frames hold: whole or in
        // pieces, the same refusal.
        { "claims-more.flac", 44100, 2, claiming ("claims-more.flac", 6 * 44100 + 5000), Outcome::damagedInput, 0 },
        { "pieces-claims-more.flac", 44100, 2, claiming ("pieces-claims-more.flac", 6 * 44100 + 5000), Outcome::damagedInput, 0, true },
        { "claims-fewer.flac", 44100, 2, claiming ("claims-fewer.flac", 6 * 44100 - 5000), Outcome::damagedInput, 0 },
        { "pieces-claims-fewer.flac", 44100, 2, claiming ("pieces-claims-fewer.flac", 6 * 44100 - 5000), Outcome::damagedInput, 0, true },
        { "claims-one-more.flac", 44100, 2, claiming ("claims-one-more.flac", 6 * 44100 + 1), Outcome::damagedInput, 0 },
        { "pieces-claims-one-more.flac", 44100, 2, claiming ("pieces-claims-one-more.flac", 6 * 44100 + 1), Outcome::damagedInput, 0, true },
        { "claims-one-fewer.flac", 44100, 2, claiming ("claims-one-fewer.flac", 6 * 44100 - 1), Outcome::damagedInput, 0 },
        { "pieces-claims-one-fewer.flac", 44100, 2, claiming ("pieces-claims-one-fewer.flac", 6 * 44100 - 1), Outcome::damagedInput, 0, true },
        { "truncated.flac", 44100, 2, truncated ("truncated.flac"), Outcome::damagedInput, 0 },
        { "pieces-truncated.flac", 44100, 2, truncated ("pieces-truncated.flac"), Outcome::damagedInput, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before each conversion so that no row inherits the choice of the one before: 1 sends
        // even these short files through decoding in pieces, INT_MAX keeps them whole.
        setDecodingInPieces (c.inPieces ? 1 : INT_MAX, 10007);

        const auto input = c.make();
        const auto result = convert (input, c.rate, c.channels);
        // Built the same way as in convert, because a refused conversion is checked by this path.
        // The two must change together.
        const auto output = input.getSiblingFile (input.getFileNameWithoutExtension() + "_out.wav");

        EXPECT_EQ (result.outcome, c.outcome);

        // Branches on the outcome expected, not the one received, so a damaged file that was
        // written after all also fails the check for a leftover output.
        if (c.outcome != Outcome::written)
        {
            EXPECT_FALSE (output.exists());
            continue;
        }

        const auto contents = TestSignals::read (output);
        EXPECT_EQ (contents.length, c.frames);
        // Guards the reads below: with more than one second of audio, each window of a quarter
        // second lies inside the buffer. Being an ASSERT, it ends the whole test and not just the
        // row.
        ASSERT_GT (contents.length, c.rate);

        // The tone, at its level, all through: no silence, no other link's
        // samples in the wrong place.
        for (const auto at : { contents.length / 8, contents.length / 2, contents.length - c.rate / 2 })
        {
            // In a chain of 384000 frames the windows start at 48000, 192000 and 360000. The links
            // meet at 288000, so the last window falls in the second link.
            const auto* samples = contents.floats.getReadPointer (0) + at;
            // A quarter second holds 250 whole cycles of the tone. The measured amplitude may lie
            // between 0.45 and 0.55, which leaves room for lossy codecs, while silence gives 0 and
            // fails.
            EXPECT_NEAR (TestSignals::amplitudeAt (samples, c.rate / 4, toneFrequency, c.rate) / level, 1.0, 0.1) << "at " << at;
        }
    }
}
