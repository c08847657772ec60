/*
 * Builds WAV inputs byte by byte, converts them and reads the outputs back to see that the
 * metadata chunks survive with their positions rescaled. makeChunks writes the chunks, and
 * makeInput wraps them as RIFF, RF64, an unfinished recording or Wave64. The parameterised test
 * converts one such file per Case, splits the output with readChunks and compares fields at fixed
 * offsets, then lets outside readers confirm them. The last test sends files through
 * HID_Write_Thread and checks the log lines.
 */
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "HID_Write_Thread.h"
#include "RecordingOwner.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

// A broadcast take with markers, a region and loops, as its bytes, converted
// to other rates: every position must land on the output's grid exactly, and
// the output must stay readable by the usual tools.
namespace
{
// 96000 frames at 96 kHz are one second, so a converted file has as many frames as its rate; the
// length checks with the outside readers rest on this.
constexpr int inputRate = 96000, inputFrames = 96000;
constexpr juce::int64 timeReference = 8294400007LL; // a day and 7 frames at 96 kHz: past 32 bits

// Appends little-endian fields to a memory stream. The writers return the object itself, so a
// chunk can be written as one chain in file order.
struct Bytes
{
    juce::MemoryOutputStream out;

    Bytes& u16 (int v)
    {
        out.writeShort ((short) v);
        return *this;
    }
    Bytes& u32 (juce::int64 v)
    {
        // The cast through uint32_t keeps the low 32 bits, so -1 is written as 0xffffffff, the
        // mark RF64 uses for a size held in ds64.
        out.writeInt ((int) (uint32_t) v);
        return *this;
    }
    Bytes& u64 (juce::int64 v)
    {
        out.writeInt64 (v);
        return *this;
    }
    Bytes& text (const char* s, size_t width)
    {
        // The field starts as zeros and takes at most width bytes: a short text is padded, and one
        // that fills the field, like the ten-character date, gets no terminator.
        juce::MemoryBlock field (width, true);
        field.copyFrom (s, 0, juce::jmin (width, std::strlen (s)));
        out << field;
        return *this;
    }
    Bytes& chunk (const char* id, const juce::MemoryBlock& body)
    {
        out.write (id, 4);
        u32 ((juce::int64) body.getSize());
        out << body;
        // RIFF chunks start on even offsets, so an odd body gets a zero byte that its size field
        // does not count. A 9-byte iXML body thus takes 18 bytes with its header.
        if ((body.getSize() & 1) != 0)
            out.writeByte (0);
        return *this;
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

// Returns the chunks that go before the audio, fmt first. The rate goes into fmt alone; the marker
// positions and the time reference stay the same whatever it is.
juce::MemoryBlock makeChunks (int rate, size_t ixmlBytes)
{
    Bytes fmt;
    fmt.u16 (1).u16 (2).u32 (rate).u32 (rate * 4).u16 (4).u16 (16);

    Bytes bext;
    bext.text ("A take", 256).text ("Recorder", 32).text ("REF-1", 32).text ("2026-12-31", 10).text ("23:59:59", 8);
    bext.u64 (timeReference).u16 (2);
    // The zeros fill the fields between the version and the coding history, so the history starts
    // at offset 602: 338 bytes of text, 8 of time reference, 2 of version and 254 here.
    bext.text ("", 64 + 10 + 180).text ("A=PCM,F=96000,W=24,M=stereo,T=Recorder", 38); // no CR LF: one is added

    const std::pair<int, int> cues[] = { { 1, 0 }, { 2, 12345 }, { 3, 95999 } };
    Bytes cue;
    cue.u32 (3);
    for (const auto& [id, position] : cues)
    {
        // A point takes 24 bytes and holds its position twice, at 4 and at 20 from its start; the
        // test reads both, so both must be rescaled.
        cue.u32 (id).u32 (position);
        cue.out.write ("data", 4);
        cue.u32 (0).u32 (0).u32 (position);
    }

    Bytes label, note, region, adtl;
    label.u32 (1).text ("Start", 6);
    note.u32 (3).text ("Last frame", 11);
    // The region belongs to cue point 2 and runs 48001 frames from 12345, so it ends at 60346.
    region.u32 (2).u32 (48001).text ("rgn ", 4).u16 (0).u16 (0).u16 (0).u16 (0).text ("Chorus", 7);
    adtl.text ("adtl", 4).chunk ("labl", label.block()).chunk ("note", note.block()).chunk ("ltxt", region.block());

    Bytes smpl;
    // Nine 32-bit fields come before the loops: the period in nanoseconds is at offset 8 (1e9 /
    // 96000 rounds to 10417), the unity note at 12 and the loop count at 28.
    smpl.u32 (0).u32 (0).u32 (10417).u32 (60).u32 (0).u32 (0).u32 (0).u32 (3).u32 (0);
    smpl.u32 (0).u32 (0).u32 (1000).u32 (95999).u32 (0).u32 (0); // ends on the last frame
    smpl.u32 (1).u32 (0).u32 (5000).u32 (96000).u32 (0).u32 (0); // one past the end
    smpl.u32 (2).u32 (0).u32 (0).u32 (47999).u32 (0).u32 (2);

    Bytes all;
    juce::MemoryBlock ixml ("<BWFXML/>", 9);
    // ensureSize only grows the block, filling with zeros, so the default of 9 leaves the text as
    // it is, while a larger number makes a chunk body of exactly that size.
    ixml.ensureSize (ixmlBytes, true);
    all.chunk ("fmt ", fmt.block()).chunk ("bext", bext.block()).chunk ("iXML", ixml);
    all.chunk ("cue ", cue.block()).chunk ("LIST", adtl.block()).chunk ("smpl", smpl.block());
    return all.block();
}

enum class Form
{
    riff,
    rf64, // with its ds64, the data's size left to it
    recording, // RIFF with its sizes left open (0), as a recorder writes it
    wave64
};

uint32_t get32 (const juce::MemoryBlock& b, size_t at);

/** The same chunks in Wave64's form: GUIDs, 64-bit sizes counting the
    header, 8-byte alignment. */
juce::MemoryBlock makeWave64 (const juce::MemoryBlock& riffChunks, juce::int64 dataSize)
{
    static const uint8_t tail[12] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
    static const uint8_t riffTail[12] = { 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
    Bytes chunks;
    // A Wave64 size includes the 24 bytes of GUID and size field, but not the zeros added after
    // the body. The file header written further down is 40 bytes, itself a multiple of 8, so
    // aligning within this buffer also aligns in the file.
    const auto add = [&] (const char* id, const void* body, size_t size)
    {
        const bool isList = std::memcmp (id, "LIST", 4) == 0;
        chunks.out.write (isList ? "list" : id, 4);
        chunks.out.write (isList ? riffTail : tail, 12);
        chunks.u64 (24 + (juce::int64) size);
        chunks.out.write (body, size);
        while ((chunks.out.getDataSize() & 7) != 0)
            chunks.out.writeByte (0);
    };

    const auto* p = static_cast<const char*> (riffChunks.getData());
    // Walks the RIFF chunks by their own sizes and steps over the pad byte of odd ones, which the
    // 8-byte alignment replaces.
    for (size_t at = 0; at + 8 <= riffChunks.getSize();)
    {
        const auto size = (size_t) get32 (riffChunks, at + 4);
        add (p + at, p + at + 8, size);
        at += 8 + size + (size & 1);
    }

    add ("data", juce::MemoryBlock ((size_t) dataSize, true).getData(), (size_t) dataSize);

    Bytes file;
    file.out.write ("riff", 4);
    file.out.write (riffTail, 12);
    file.u64 (40 + (juce::int64) chunks.out.getDataSize());
    file.out.write ("wave", 4);
    file.out.write (tail, 12);
    file.out << chunks.block();
    return file.block();
}

/** A 16-bit stereo WAV of silence with those chunks. The iXML chunk may be
    padded with zeros. */
juce::MemoryBlock makeInput (Form form, int rate = inputRate, size_t ixmlBytes = 9)
{
    const juce::int64 dataSize = inputFrames * 4;
    const auto chunks = makeChunks (rate, ixmlBytes);

    if (form == Form::wave64)
        return makeWave64 (chunks, dataSize);

    const bool rf64 = form == Form::rf64;
    Bytes file;
    file.out.write (rf64 ? "RF64" : "RIFF", 4);
    const bool open = form == Form::recording;
    // The RIFF size counts what follows it: WAVE (4), the chunks, the data header (8) and the
    // samples.
    file.u32 (rf64 ? -1 : open ? 0
                               : 4 + (juce::int64) chunks.getSize() + 8 + dataSize)
        .out.write ("WAVE", 4);

    if (rf64)
    {
        file.out.write ("ds64", 4);
        // The 64-bit RIFF size is larger by 36 than the plain one, for the 8-byte header and
        // 28-byte body of ds64 itself.
        file.u32 (28).u64 (4 + 36 + (juce::int64) chunks.getSize() + 8 + dataSize).u64 (dataSize).u64 (inputFrames).u32 (0);
    }

    file.out << chunks;
    file.out.write ("data", 4);
    file.u32 (rf64 ? -1 : open ? 0
                               : dataSize);
    file.out << juce::MemoryBlock ((size_t) dataSize, true);
    return file.block();
}

uint32_t get32 (const juce::MemoryBlock& b, size_t at)
{
    const auto* p = static_cast<const uint8_t*> (b.getData()) + at;
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

/** The output's chunks by id, in order, read by their headers; fails the
    test where a chunk runs past the end or the walk ends short of it. */
std::vector<std::pair<std::string, juce::MemoryBlock>> readChunks (const juce::MemoryBlock& file)
{
    std::vector<std::pair<std::string, juce::MemoryBlock>> chunks;
    const auto* p = static_cast<const char*> (file.getData());
    // The first chunk follows the file id, the size and WAVE, four bytes each.
    size_t at = 12;

    while (at + 8 <= file.getSize())
    {
        auto size = (size_t) get32 (file, at + 4);
        const std::string id (p + at, 4);

        if (id == "data" && size == 0xffffffff)
            size = file.getSize() - at - 8;

        EXPECT_LE (at + 8 + size, file.getSize()) << id;
        // The copy is cut at the file's end because EXPECT_LE records a failure without leaving
        // the loop.
        chunks.emplace_back (id, juce::MemoryBlock (p + at + 8, juce::jmin (size, file.getSize() - at - 8)));
        at += 8 + size + (size & 1);
    }

    EXPECT_EQ (at, file.getSize());
    return chunks;
}

bool isTagList (const std::pair<std::string, juce::MemoryBlock>& chunk)
{
    return chunk.first == "LIST" && chunk.second.getSize() >= 4 && std::memcmp (chunk.second.getData(), "INFO", 4) == 0;
}

/** The chunk of that id; of the LISTs, the one that is not the tags'. */
const juce::MemoryBlock* find (const std::vector<std::pair<std::string, juce::MemoryBlock>>& chunks, const std::string& id)
{
    // The result points into the vector, so it is valid only while that lives unchanged; a missing
    // chunk gives nullptr.
    for (const auto& chunk : chunks)
        if (chunk.first == id && ! isTagList (chunk))
            return &chunk.second;
    return nullptr;
}

[[maybe_unused]] juce::String run (const juce::StringArray& command, int* exitCode = nullptr)
{
    juce::ChildProcess process;

    if (! process.start (command))
        return "(" + command[0] + " did not start)";

    // The output is read before the wait, since a child that fills its pipe would otherwise stall
    // until the wait runs out.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);

    if (exitCode != nullptr)
        *exitCode = (int) process.getExitCode();

    return output;
}

struct Case
{
    const char* name;
    Form form;
    int rate;
    juce::int64 timeReference;
    uint32_t positions[3]; // of the three cue points
    uint32_t regionLength;
    uint32_t period;
    std::pair<uint32_t, uint32_t> loops[2]; // the two that still fit
};

// Positions are scaled and rounded down: 12345 gives 6172 at 48 kHz and 5670 at 44.1 kHz. For the
// region the end is scaled, not the length: 60346 / 2 - 6172 = 24001, where 48001 / 2 would give
// 24000. The period follows from the new rate, rounded to nearest: 1e9 / 44100 gives 22676.
const Case cases[] = {
    { "WavTo48k", Form::riff, 48000, 4147200003LL, { 0, 6172, 47999 }, 24001, 20833, { { 500, 47999 }, { 0, 23999 } } },
    { "WavTo44k1", Form::riff, 44100, 3810240003LL, { 0, 5670, 44099 }, 22051, 22676, { { 459, 44099 }, { 0, 22049 } } },
    { "Rf64To48k", Form::rf64, 48000, 4147200003LL, { 0, 6172, 47999 }, 24001, 20833, { { 500, 47999 }, { 0, 23999 } } },
    { "RecordingTo48k", Form::recording, 48000, 4147200003LL, { 0, 6172, 47999 }, 24001, 20833, { { 500, 47999 }, { 0, 23999 } } },
    { "Wave64To44k1", Form::wave64, 44100, 3810240003LL, { 0, 5670, 44099 }, 22051, 22676, { { 459, 44099 }, { 0, 22049 } } },
};

// GoogleTest makes a new fixture for each Case, so the conversions share neither the folder nor
// the format manager.
class CarriedChunksConverted : public testing::TestWithParam<Case>
{
protected:
    CarriedChunksConverted() { registerAudioFormats (formats); }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_P (CarriedChunksConverted, FollowTheRateAndStayReadable)
{
    const auto& c = GetParam();
    const auto input = folder.getChildFile ("take.wav");
    const auto inputBytes = makeInput (c.form);
    ASSERT_TRUE (input.replaceWithData (inputBytes.getData(), inputBytes.getSize()));
    const auto output = folder.getChildFile ("out.wav");

    const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), (float) c.rate, 16, 2);
    ASSERT_EQ (result.outcome, ConversionOutcome::written);
    EXPECT_EQ (result.loopsDropped, 1);

    const auto bytes = TestSignals::loadBytes (output);
    const auto chunks = readChunks (bytes);

    // All of them before the data, bext first; the tags' list and id3 chunk
    // (FFmpeg reads some tags from bext) come before them.
    std::vector<std::string> order;
    for (const auto& chunk : chunks)
        if (! isTagList (chunk) && chunk.first != "id3 ")
            order.push_back (chunk.first);
    EXPECT_EQ (order, (std::vector<std::string> { "fmt ", "bext", "iXML", "cue ", "LIST", "smpl", "data" }));

    const auto* bext = find (chunks, "bext");
    ASSERT_NE (bext, nullptr);
    ASSERT_GE (bext->getSize(), 602u);
    // The input's time needs both 32-bit halves: with the high one lost, the result at 48 kHz
    // would be 1999716355 instead of 4147200003.
    EXPECT_EQ ((juce::int64) get32 (*bext, 338) | ((juce::int64) get32 (*bext, 342) << 32), c.timeReference);
    EXPECT_EQ (static_cast<const uint8_t*> (bext->getData())[346], 2) << "the version";
    EXPECT_EQ (juce::String (static_cast<const char*> (bext->getData()), 6), "A take");
    const juce::String history (static_cast<const char*> (bext->getData()) + 602, bext->getSize() - 602);
    EXPECT_EQ (history.trimCharactersAtEnd (juce::String::charToString (0)),
               "A=PCM,F=96000,W=24,M=stereo,T=Recorder\r\nA=PCM,F=" + juce::String (c.rate) + ",W=16,M=stereo,T=Sondrel\r\n");

    const auto* ixml = find (chunks, "iXML");
    ASSERT_NE (ixml, nullptr);
    EXPECT_EQ (*ixml, juce::MemoryBlock ("<BWFXML/>", 9));

    const auto* cue = find (chunks, "cue ");
    ASSERT_NE (cue, nullptr);
    ASSERT_EQ (get32 (*cue, 0), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (get32 (*cue, 4 + 24 * i + 4), c.positions[i]) << "position of point " << i;
        EXPECT_EQ (get32 (*cue, 4 + 24 * i + 20), c.positions[i]) << "offset of point " << i;
    }

    // The labels stay; the region ends where it did.
    const auto* list = find (chunks, "LIST");
    ASSERT_NE (list, nullptr);
    const std::string adtl (static_cast<const char*> (list->getData()), list->getSize());
    EXPECT_EQ (adtl.substr (0, 4), "adtl");
    // The length is passed because the text holds zeros: the 18 bytes are the id, the size 10, the
    // cue id 1 and Start with its terminator.
    EXPECT_NE (adtl.find (std::string ("labl\x0a\0\0\0\x01\0\0\0Start\0", 18)), std::string::npos);
    EXPECT_NE (adtl.find (std::string ("Last frame\0", 11)), std::string::npos);
    EXPECT_NE (adtl.find ("Chorus"), std::string::npos);
    const auto ltxt = adtl.find ("ltxt");
    ASSERT_NE (ltxt, std::string::npos);
    // The 8-byte chunk header and the 4-byte cue id come before the region's length.
    EXPECT_EQ (get32 (*list, (size_t) ltxt + 8 + 4), c.regionLength);

    const auto* smpl = find (chunks, "smpl");
    ASSERT_NE (smpl, nullptr);
    EXPECT_EQ (get32 (*smpl, 8), c.period);
    EXPECT_EQ (get32 (*smpl, 12), 60u) << "the unity note";
    ASSERT_EQ (get32 (*smpl, 28), 2u) << "the loop past the end is dropped";
    // The chunk has to shrink along with its count, so that a dropped loop leaves no 24-byte
    // remnant behind.
    ASSERT_EQ (smpl->getSize(), 36u + 2 * 24);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (get32 (*smpl, 36 + 24 * i + 8), c.loops[i].first);
        EXPECT_EQ (get32 (*smpl, 36 + 24 * i + 12), c.loops[i].second);
    }

#if ! JUCE_WINDOWS // the readers are not installed for the Windows tests
    // libsndfile reads the same positions.
    const auto info = run ({ "sndfile-info", output.getFullPathName() });
    EXPECT_TRUE (info.contains ("Pos : " + juce::String (c.positions[1]).paddedLeft (' ', 5))) << info;
    EXPECT_TRUE (info.contains ("Start : " + juce::String (c.loops[0].first).paddedLeft (' ', 5) + "  End : " + juce::String (c.loops[0].second).paddedLeft (' ', 5))) << info;
    EXPECT_TRUE (info.contains ("Period       : " + juce::String (c.period) + " nsec")) << info;
    EXPECT_TRUE (info.contains ("Frames      : " + juce::String (c.rate))) << info;
    const auto broadcast = run ({ "sndfile-info", "--broadcast", output.getFullPathName() });
    // The value is printed in hexadecimal, so the digits are cut out between the 0x after the
    // label and the next space.
    const auto timeRef = broadcast.fromFirstOccurrenceOf ("Time ref", false, false).fromFirstOccurrenceOf ("0x", false, false);
    EXPECT_EQ (timeRef.upToFirstOccurrenceOf (" ", false, false).getHexValue64(), c.timeReference) << broadcast;
    EXPECT_TRUE (broadcast.contains ("T=Sondrel")) << broadcast;

    // sox and ffprobe take the file as it is.
    int exitCode = -1;
    const auto sox = run ({ "sox", output.getFullPathName(), "-n", "stat" }, &exitCode);
    EXPECT_EQ (exitCode, 0) << sox;
    const auto probe = run ({ "ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,duration_ts", "-of", "csv=p=0", output.getFullPathName() }, &exitCode);
    EXPECT_EQ (exitCode, 0);
    EXPECT_EQ (probe.trim(), juce::String (c.rate) + "," + juce::String (c.rate));
#endif
}

INSTANTIATE_TEST_SUITE_P (Rates, CarriedChunksConverted, testing::ValuesIn (cases), [] (const auto& info)
                          { return std::string (info.param.name); });

// The log says what was left out; an input already in the target form is
// left as it is, its chunks notwithstanding.
TEST (CarriedChunksInABatch, TheLogTellsWhatWasLeftOut)
{
    TemporaryFolder folder;

    struct Input
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* lineEnd;
    };

    // The iXML body of the second input is one byte over 1 MiB, just enough to be left out. The
    // third has the target rate in its fmt chunk, so there is nothing to convert.
    const Input inputs[] = {
        { "take.wav", makeInput (Form::riff), "take_48000_16_2.wav    1 sampler loop dropped: past the end" },
        { "long.wav", makeInput (Form::riff, inputRate, (1 << 20) + 1), "long_48000_16_2.wav    1 sampler loop dropped: past the end, 1 chunk left out: over 1 MiB" },
        { "there.wav", makeInput (Form::riff, 48000), "there.wav    already in the target format, nothing written" },
    };

    // Declared before the worker, which gets a plain pointer to it, so that it is destroyed after
    // the worker.
    RecordingOwner owner;
    HID_Write_Thread worker;
    worker.owner = &owner;
    worker.sampleRate = 48000;
    worker.bitsPerSample = 16;
    worker.numChannels = 2;

    for (const auto& input : inputs)
    {
        const auto file = folder.getChildFile (input.name);
        ASSERT_TRUE (file.replaceWithData (input.bytes.getData(), input.bytes.getSize()));
        worker.inputFiles.add (file.getFullPathName());
    }

    worker.runBatch();
    const auto lines = owner.getLines();
    ASSERT_EQ (lines.size(), 3);

    // Only the ends are compared, as the lines start with the path of the temporary folder.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (lines[i].endsWith (inputs[i].lineEnd)) << lines[i];

    // The large chunk is not in the output; the others are.
    const auto chunks = readChunks (TestSignals::loadBytes (folder.getChildFile ("long_48000_16_2.wav")));
    EXPECT_EQ (find (chunks, "iXML"), nullptr);
    EXPECT_NE (find (chunks, "bext"), nullptr);
    EXPECT_NE (find (chunks, "smpl"), nullptr);
    EXPECT_EQ (folder.getChildFile ("there.wav").getSize(), (juce::int64) inputs[2].bytes.getSize());
}
