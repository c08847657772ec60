/*
 * Tests sondrel-convert from the outside: each test lays out files in a temporary folder, runs the
 * program there through ConsoleProcess, then compares the exit status, the printed lines and the
 * files left on disk. Most of them start from makeFixture's folder or from tones of their own, and
 * many are tables of cases run by one loop. Expected lines write the working folder as "{dir}",
 * which getOutputLines puts in for the real path. The status must be waited for before the output
 * is judged, except where a test watches the program while it runs. One test also runs the
 * window's worker in this process, to compare its output with the program's.
 */
#include "AudioFormats.h"
#include "ConsoleProcess.h"
#include "ConsoleRun.h"
#include "EntryCheck.h"
#include "HID_Write_Thread.h"
#include "InputPaths.h"
#include "TemporaryFolder.h"
#include "ToneFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <rapidjson/document.h>

#include <map>

namespace
{
// The facts of an unreadable file are these defaults: -1 frames tells it from a WAV that is merely
// empty, and a rate of 0 matches no setting.
struct WavFacts
{
    double rate = 0;
    int bits = 0, channels = 0;
    juce::int64 frames = -1;
};

WavFacts readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; with true it is deleted even when the format
    // refuses it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    // The values go in by position, so their order must stay that of the fields in WavFacts.
    return { reader->sampleRate, (int) reader->bitsPerSample, (int) reader->numChannels, reader->lengthInSamples };
}

/** The folder every case starts from: a tone, a damaged file, a folder
    with a sub-folder and one of our own outputs. */
void makeFixture (const juce::File& dir)
{
    writeTone (dir.getChildFile ("tone.wav"), 0.5);
    // take10 and take2 are named so that plain and natural order differ: plain order would put
    // take10 first.
    writeTone (dir.getChildFile ("album/take10.wav"), 0.2);
    writeTone (dir.getChildFile ("album/take2.wav"), 0.2);
    writeTone (dir.getChildFile ("album/CD1/b.wav"), 0.2);
    // This is the name that take2.wav gets with the default settings, so a run over the folder
    // finds it taken. It also must not become an input itself.
    writeTone (dir.getChildFile ("album/take2_44100_16_1.wav"), 0.1);

    // Cut short of what its header declares.
    const auto whole = writeTone (dir.getChildFile ("whole.wav"), 0.5);
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    // The header still declares the full half second, but only half of the file's bytes follow.
    dir.getChildFile ("damaged.wav").replaceWithData (bytes.getData(), bytes.getSize() / 2);
    whole.deleteFile();
}
} // namespace

// Every case gets a fixture of its own, so that the outputs of one are not found as existing by
// the next.
TEST (Console, InvocationsGiveTheirLinesAndExitStatus)
{
    // "{dir}" in the standard input is replaced by the folder's path before the run; in the
    // expected lines it stays, as getOutputLines writes it there too.
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::String standardInput;
        juce::StringArray expectedLines;
        // 0 when the entries were converted or their outputs already existed, 1 when an entry was
        // not converted, 2 when the command line itself was refused.
        int expectedStatus;
        juce::StringArray expectedOutputs; // files that must exist afterwards, with the settings in their name
    };

    const juce::String arrow ("    =>    ");
    // Without options the target is 44100 Hz, 16 bits and one channel, hence names ending in
    // _44100_16_1; -r 48000 -b 24 -c 2 ends them in _48000_24_2. In the list of lines, "\r\n"
    // alone is a blank line and gives no entry, and the CR before a line break is not part of the
    // path. In the NUL-separated list the last entry has no NUL after it and still counts, and the
    // line break within it belongs to the name.
    const Case cases[] = {
        { "defaults", { "tone.wav" }, {}, { "{dir}/tone.wav" + arrow + "{dir}/tone_44100_16_1.wav" }, 0, { "tone_44100_16_1.wav" } },
        { "every setting", { "-r", "48000", "-b", "24", "-c", "2", "tone.wav" }, {}, { "{dir}/tone.wav" + arrow + "{dir}/tone_48000_24_2.wav" }, 0, { "tone_48000_24_2.wav" } },
        { "long options", { "--rate=22050", "--bits", "8", "--channels=2", "--", "tone.wav" }, {}, { "{dir}/tone.wav" + arrow + "{dir}/tone_22050_8_2.wav" }, 0, { "tone_22050_8_2.wav" } },
        { "a value not offered", { "-r", "12345", "tone.wav" }, {}, {}, 2, {} },
        { "no input", {}, {}, {}, 2, {} },
        { "an unknown option", { "--loud", "tone.wav" }, {}, {}, 2, {} },
        { "a missing file", { "nope.wav", "tone.wav" }, {}, { "{dir}/nope.wav    not converted: there is no such file", "{dir}/tone.wav" + arrow + "{dir}/tone_44100_16_1.wav" }, 1, { "tone_44100_16_1.wav" } },
        { "a damaged file", { "damaged.wav" }, {}, { "{dir}/damaged.wav    not converted: the file is damaged or truncated" }, 1, {} },
        { "a folder, in natural order, our outputs left out",
          { "album" },
          {},
          { "{dir}/album/CD1/b.wav" + arrow + "{dir}/album/CD1/b_44100_16_1.wav",
            "{dir}/album/take2.wav" + arrow + "{dir}/album/take2_44100_16_1.wav    exists not convert",
            "{dir}/album/take10.wav" + arrow + "{dir}/album/take10_44100_16_1.wav" },
          0,
          { "album/CD1/b_44100_16_1.wav", "album/take10_44100_16_1.wav" } },
        { "paths on standard input, one a line",
          { "-" },
          "tone.wav\n\r\n{dir}/nope.wav\r\n",
          { "{dir}/tone.wav" + arrow + "{dir}/tone_44100_16_1.wav", "{dir}/nope.wav    not converted: there is no such file" },
          1,
          { "tone_44100_16_1.wav" } },
        { "paths on standard input, NUL-separated, one with a line break",
          { "-0", "-" },
          "tone.wav\x01odd\nname.wav", // \x01 stands for the NUL
          { "{dir}/tone.wav" + arrow + "{dir}/tone_44100_16_1.wav", "{dir}/odd\\nname.wav    not converted: there is no such file" },
          1,
          { "tone_44100_16_1.wav" } },
        { "an output folder keeps the sub-folders of a folder given",
          { "-o", "out", "album", "tone.wav" },
          {},
          { "{dir}/album/CD1/b.wav" + arrow + "{dir}/out/album/CD1/b_44100_16_1.wav",
            "{dir}/album/take2.wav" + arrow + "{dir}/out/album/take2_44100_16_1.wav",
            "{dir}/album/take10.wav" + arrow + "{dir}/out/album/take10_44100_16_1.wav",
            "{dir}/tone.wav" + arrow + "{dir}/out/tone_44100_16_1.wav" },
          0,
          { "out/album/CD1/b_44100_16_1.wav", "out/album/take2_44100_16_1.wav", "out/album/take10_44100_16_1.wav", "out/tone_44100_16_1.wav" } },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        makeFixture (folder.get());

        // A NUL cannot travel in a juce::String: \x01 stands for it.
        const auto input = c.standardInput.replace ("{dir}", folder.get().getFullPathName());
        // The byte count leaves out the string's terminator, so no NUL is added at the end of the
        // input.
        juce::MemoryBlock inputBytes (input.toRawUTF8(), input.getNumBytesAsUTF8());
        for (size_t i = 0; i < inputBytes.getSize(); ++i)
            if (inputBytes[i] == '\x01')
                inputBytes[i] = 0;

        ConsoleProcess process (c.arguments, inputBytes, folder.get());
        // Standard output is caught in a file, which is complete only once the program has ended.
        EXPECT_EQ (process.wait(), c.expectedStatus) << c.name << "\n"
                                                     << process.getErrors();
        EXPECT_EQ (process.getOutputLines(), c.expectedLines) << c.name;

        for (const auto& name : c.expectedOutputs)
        {
            const auto facts = readWav (folder.getChildFile (name));
            // The settings are read back from the name: "out/album/take10_44100_16_1.wav" gives
            // take10, 44100, 16 and 1. They are counted from the end, so an underscore in the
            // input's own name would not shift them.
            const auto settings = juce::StringArray::fromTokens (name.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false), "_", {});
            EXPECT_EQ (facts.rate, settings[settings.size() - 3].getDoubleValue()) << c.name << ": " << name;
            EXPECT_EQ (facts.bits, settings[settings.size() - 2].getIntValue()) << c.name << ": " << name;
            EXPECT_EQ (facts.channels, settings[settings.size() - 1].getIntValue()) << c.name << ": " << name;
        }

        // A refused command line prints its message to standard error alone and converts nothing,
        // even where tone.wav was given beside the bad option.
        if (c.expectedStatus == 2)
        {
            EXPECT_TRUE (process.getOutput().isEmpty()) << c.name;
            EXPECT_TRUE (process.getErrors().contains ("sondrel-convert")) << c.name;
            EXPECT_FALSE (folder.getChildFile ("tone_44100_16_1.wav").exists()) << c.name;
        }
    }
}

namespace
{
/** `text` as a UTF-16 list with its byte-order mark; \x01 stands for a NUL
    unit, \x02 for a lone high surrogate. */
std::string utf16 (const juce::String& text, bool littleEndian)
{
    // The mark is U+FEFF in the byte order of the list; it is what tells the program which order
    // to read.
    std::string bytes = littleEndian ? "\xff\xfe" : "\xfe\xff";

    // The outer loop steps by character and the inner one by 16-bit unit, so a character made of
    // two surrogates is written as both.
    for (auto units = text.toUTF16(); ! units.isEmpty();)
    {
        const auto* start = units.getAddress();
        units.getAndAdvance();

        for (auto* unit = start; unit != units.getAddress(); ++unit)
        {
            auto value = (unsigned int) *unit;

            // A high surrogate with no low one after it is not valid UTF-16. The case that uses it
            // expects U+FFFD in its place.
            if (value == 1)
                value = 0;
            else if (value == 2)
                value = 0xd800;

            // The low byte comes first here: U+4E2D gives 2d, 4e. Where a unit is a signed type,
            // one from 0x8000 up widens with ones above its 16 bits, which the cast to char cuts
            // off.
            const char pair[] = { (char) (value & 0xff), (char) (value >> 8) };
            // The braces build the string from two characters, zeros included. The letter t is 74
            // 00, and a string read up to its first NUL would lose the second byte.
            bytes += littleEndian ? std::string { pair[0], pair[1] } : std::string { pair[1], pair[0] };
        }
    }

    return bytes;
}
} // namespace

// An empty relative path would resolve to the working folder itself, and accepting it would
// convert everything there. Each case therefore ends by checking that album/take10.wav was left
// alone.
TEST (Console, EntriesThatNameNoFileAreRefusedAndListsReadInTheirEncoding)
{
    using namespace std::string_literals;
    const juce::String arrow ("    =>    ");
    // Takes the name without its extension and gives the line of a conversion with the default
    // settings.
    const auto written = [&arrow] (const juce::String& name)
    { return "{dir}/" + name + ".wav" + arrow + "{dir}/" + name + "_44100_16_1.wav"; };
    // The line starts with the four spaces because no name is shown before them, not even the part
    // ahead of a NUL.
    const juce::String refusedEmpty ("    not converted: the entry is empty or holds a NUL byte");
    // An overlong entry is shown by its first 60 characters and three dots, so that it cannot
    // flood the output.
    const auto refusedLong = juce::String::repeatedString ("a", 60) + "...    not converted: longer than any path (paths separated by NUL? then use -0)";
    // Holds characters of three bytes, a space and one of two bytes in UTF-8, so that a wrongly
    // guessed encoding cannot give the right file name.
    const auto chinese = juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9");
    // Taken from the program's own limit, so the cases move with it; an entry one byte longer must
    // be refused.
    const auto longest = EntryCheck::longestEntryBytes;

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        // A std::string, because these lists hold real NUL bytes. The literals that contain them
        // need the s suffix: without it the text would end at its first NUL.
        std::string standardInput;
        juce::StringArray expectedLines;
        int expectedStatus;
    };

    // "tone.wav\0album/take2.wav\0" read as lines has no line break, so it is one entry with NULs
    // in it and gives one refusal, not two conversions. A byte-order mark must not become part of
    // the first name. After an overlong entry the program has to skip to the next separator and go
    // on: tone.wav, or the name after the NUL, is still converted.
    const Case cases[] = {
        { "a NUL alone on a line", { "-" }, "\0\n"s, { refusedEmpty }, 1 },
        { "a NUL inside a line", { "-" }, "tone.wav\0album\n"s, { refusedEmpty }, 1 },
        { "a NUL-separated list read as lines", { "-" }, "tone.wav\0album/take2.wav\0"s, { refusedEmpty }, 1 },
        { "a NUL line, as JSON", { "--json", "-" }, "\0\n"s, { R"({"input":"","output":null,"outcome":"not-converted","reason":"not converted: the entry is empty or holds a NUL byte","reason_code":"empty_entry","frames":0,"seconds":0.0})" }, 1 },
        { "an empty argument", { "", "tone.wav" }, {}, { refusedEmpty, written ("tone") }, 1 },
        { "a UTF-8 byte-order mark", { "-" }, "\xef\xbb\xbftone.wav\n", { written ("tone") }, 0 },
        { "a UTF-16LE list with CR LF", { "-" }, utf16 ("tone.wav\r\n" + chinese + ".wav\r\n", true), { written ("tone"), written (chinese) }, 0 },
        { "a UTF-16BE list", { "-" }, utf16 (chinese + ".wav\n", false), { written (chinese) }, 0 },
        { "a NUL-separated UTF-16 list", { "-0", "-" }, utf16 (chinese + ".wav\x01tone.wav\x01", true), { written (chinese), written ("tone") }, 0 },
        { "a lone surrogate in UTF-16", { "-" }, utf16 ("\x02x.wav\ntone.wav", true), { "{dir}/" + juce::String::fromUTF8 ("\xef\xbf\xbd") + "x.wav    not converted: there is no such file", written ("tone") }, 1 },
        { "a line longer than any path", { "-" }, std::string (longest + 70000, 'a') + "\ntone.wav\n", { refusedLong, written ("tone") }, 1 },
        { "a NUL-separated entry longer than any path", { "-0", "-" }, "tone.wav\0"s + std::string (longest + 1, 'a') + "\0"s + chinese.toStdString() + ".wav", { written ("tone"), refusedLong, written (chinese) }, 1 },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        makeFixture (folder.get());
        // The file is there under its proper name, so the line for it appears only if the list was
        // decoded correctly.
        writeTone (folder.getChildFile (chinese + ".wav"), 0.1);

        ConsoleProcess process (c.arguments, juce::MemoryBlock (c.standardInput.data(), c.standardInput.size()), folder.get());
        EXPECT_EQ (process.wait(), c.expectedStatus) << c.name << "\n"
                                                     << process.getErrors();
        EXPECT_EQ (process.getOutputLines(), c.expectedLines) << c.name;

        // Never the working folder: its folder's files stay unconverted.
        EXPECT_FALSE (folder.getChildFile ("album/take10_44100_16_1.wav").exists()) << c.name;
    }
}

// Standard input is a pipe that stays open, so the test decides when the long line ends and when
// the input does.
TEST (Console, AnEntryLongerThanAnyPathIsRefusedBeforeTheInputEnds)
{
    TemporaryFolder folder;
    makeFixture (folder.get());
    ConsoleProcess process (ConsoleProcess::FromPipe {}, { "-" }, folder.get());

    // The refusal must come while more of the same line keeps arriving, as
    // from a producer that never ends it. While its batch runs the program
    // reads nothing, so the pipe holds the writes back: by 64 MB, thousands
    // of times the longest path, the line has long been written.
    const std::string chunk (1024 * 1024, 'a');
    // The short line ahead of the long one shows that entries already complete are converted too.
    // The long line is left without a line break.
    ASSERT_TRUE (process.writeInput ("tone.wav\n" + chunk));
    bool refused = false;

    // The count is in chunks of 1 MiB and starts at 1 for the one sent above, so at most 64 MiB go
    // in before the test gives up.
    for (int written = 1; ! refused && written < 64; ++written)
    {
        // Blocks while the pipe is full, and returns false if the program has ended; a program
        // that gave up on the long line would fail here.
        ASSERT_TRUE (process.writeInput (chunk));
        // Reads the output file while the program is still running, so the refusal must have been
        // written out by then and not held back until the end.
        refused = process.getOutput().contains ("longer than any path");
    }

    EXPECT_TRUE (refused) << process.getOutput();
    // The line break ends the long line at last. The entry after it shows that reading picks up
    // again there.
    ASSERT_TRUE (process.writeInput ("\nnope.wav\n"));
    // The program reads until its input ends, so waiting with the pipe still open would hang.
    process.closeInput();

    EXPECT_EQ (process.wait(), 1) << process.getErrors();
    const auto lines = process.getOutputLines();
    // Three lines for three entries: the long one is refused once, however many chunks it came in.
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "{dir}/tone.wav    =>    {dir}/tone_44100_16_1.wav");
    EXPECT_TRUE (lines[1].startsWith ("aaaa")) << lines[1];
    EXPECT_EQ (lines[2], "{dir}/nope.wav    not converted: there is no such file");
}

TEST (Console, JsonGivesOneObjectPerEntry)
{
    TemporaryFolder folder;
    makeFixture (folder.get());
    // The taken name holds no audio at all: that the file exists is enough for "exists".
    folder.getChildFile ("tone_44100_16_1.wav").replaceWithText ("someone else's");
    writeTone (folder.getChildFile ("second.wav"), 0.25);

    ConsoleProcess process ({ "--json", "second.wav", "nope.wav", "tone.wav" }, {}, folder.get());
    ASSERT_EQ (process.wait(), 1) << process.getErrors();

    // Trimmed first, as the last line break would otherwise add an empty line. The real paths are
    // kept here, because the JSON values are compared with them.
    const auto lines = juce::StringArray::fromLines (process.getOutput().trimEnd());
    ASSERT_EQ (lines.size(), 3) << process.getOutput();

    struct Expected
    {
        const char* input;
        const char* output;
        const char* outcome;
        const char* reason; // nullptr: null
        // Frames of the output, not of the input: 0.25 seconds at 44100 Hz are 11025.
        int64_t frames;
        double seconds;
    };

    // An entry that was not converted still tells the output name it would have had. Frames and
    // seconds count what this run wrote, so they are 0 for the file found existing.
    const Expected expected[] = {
        { "second.wav", "second_44100_16_1.wav", "written", nullptr, 11025, 0.25 },
        { "nope.wav", "nope_44100_16_1.wav", "not-converted", "not converted: there is no such file", 0, 0.0 },
        { "tone.wav", "tone_44100_16_1.wav", "exists", "exists not convert", 0, 0.0 },
    };

    for (int i = 0; i < lines.size(); ++i)
    {
        // The lines come in the order of the arguments, so an index pairs them; the count was
        // asserted above to keep it in range.
        const auto& e = expected[i];
        rapidjson::Document json;
        json.Parse (lines[i].toRawUTF8());
        ASSERT_FALSE (json.HasParseError()) << lines[i];
        ASSERT_TRUE (json.IsObject());

        EXPECT_EQ (juce::String (json["input"].GetString()), folder.getChildFile (e.input).getFullPathName());
        EXPECT_EQ (juce::String (json["output"].GetString()), folder.getChildFile (e.output).getFullPathName());
        EXPECT_STREQ (json["outcome"].GetString(), e.outcome);
        if (e.reason == nullptr)
            EXPECT_TRUE (json["reason"].IsNull()) << lines[i];
        else
            EXPECT_STREQ (json["reason"].GetString(), e.reason);
        EXPECT_EQ (json["frames"].GetInt64(), e.frames) << lines[i];
        EXPECT_DOUBLE_EQ (json["seconds"].GetDouble(), e.seconds) << lines[i];
    }
}

// The tone is already 48000 Hz, 16 bits and stereo. The arguments name the rate and the channels,
// and the default gives the 16 bits.
TEST (Console, AnInputInTheTargetFormIsCopiedUnderAnOutputFolder)
{
    TemporaryFolder folder;
    const auto tone = writeTone (folder.getChildFile ("tone.wav"), 0.2);
    juce::MemoryBlock original;
    ASSERT_TRUE (tone.loadFileAsData (original));

    struct Case
    {
        juce::StringArray arguments;
        const char* line;
        int status;
    };

    // In order: the copy, then its name found taken by the next run; and
    // without an output folder nothing is written.
    const Case cases[] = {
        { { "-r", "48000", "-c", "2", "-o", "out", "tone.wav" }, "{dir}/tone.wav    =>    {dir}/out/tone_48000_16_2.wav    already in the target format, copied", 0 },
        { { "--json", "-r", "48000", "-c", "2", "-o", "out", "tone.wav" }, R"({"input":"{dir}/tone.wav","output":"{dir}/out/tone_48000_16_2.wav","outcome":"exists","reason":"exists not convert","reason_code":"output_exists","frames":0,"seconds":0.0})", 0 },
        { { "-r", "48000", "-c", "2", "tone.wav" }, "{dir}/tone.wav    already in the target format, nothing written", 0 },
        { { "--json", "-r", "48000", "-c", "2", "-o", "other", "tone.wav" }, R"({"input":"{dir}/tone.wav","output":"{dir}/other/tone_48000_16_2.wav","outcome":"copied","reason":"already in the target format, copied","reason_code":"copied_in_target_format","frames":0,"seconds":0.0})", 0 },
    };

    // The cases share one folder on purpose: the second depends on the copy made by the first.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        ConsoleProcess process (c.arguments, {}, folder.get());
        EXPECT_EQ (process.wait(), c.status) << process.getErrors();
        EXPECT_EQ (process.getOutputLines(), juce::StringArray (c.line));
    }

    // "other" and "out" come from the cases with an output folder. The case without one has added
    // nothing beside tone.wav.
    EXPECT_EQ (folder.listNames(), juce::StringArray ("other", "out", "tone.wav"));

    for (const auto* copy : { "out/tone_48000_16_2.wav", "other/tone_48000_16_2.wav" })
    {
        juce::MemoryBlock copied;
        ASSERT_TRUE (folder.getChildFile (copy).loadFileAsData (copied)) << copy;
        EXPECT_TRUE (copied == original) << copy;
    }
}

TEST (Console, AnInterruptMidFileLeavesNothingAndSaysSo)
{
    struct Case
    {
        // The status is 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15 and
        // gives 143. ConsoleProcess reports the same for a program killed outright, so the printed
        // lines are what show that it stopped in its own way.
        int signal, status;
        bool intoOutputFolder; // the folder "album" given, its outputs under -o out/album
    };

    for (const auto& c : { Case { SIGINT, 130, false }, Case { SIGTERM, 143, false }, Case { SIGINT, 130, true }, Case { SIGTERM, 143, true } })
    {
        TemporaryFolder folder;
        const auto inputs = c.intoOutputFolder ? folder.getChildFile ("album") : folder.get();
        ASSERT_TRUE (inputs.createDirectory());
        writeTone (inputs.getChildFile ("long.wav"), 5.0);
        writeTone (inputs.getChildFile ("next.wav"), 0.1);
        // Kept apart from the folder under test, whose listing is compared at the end and must not
        // show the marker files.
        TemporaryFolder listener;
        ASSERT_TRUE (listener.getChildFile ("hold").create());
        const auto marker = listener.getChildFile ("held");

        juce::StringPairArray environment;
        environment.set ("SONDREL_TEST_LISTENER", listener.get().getFullPathName());
        // With one job the files are taken one after the other, so next.wav has certainly not been
        // started while long.wav is under way.
        const juce::StringArray arguments = c.intoOutputFolder ? juce::StringArray { "-j", "1", "-r", "96000", "-b", "24", "-o", "out", "album" }
                                                               : juce::StringArray { "-j", "1", "-r", "96000", "-b", "24", "long.wav", "next.wav" };
        // Made beforehand, so that the check at the end can tell a folder that was there from one
        // the program made.
        if (c.intoOutputFolder)
            ASSERT_TRUE (folder.getChildFile ("out").createDirectory());
        ConsoleProcess process (arguments, {}, folder.get(), environment);

        // Looks every 5 ms and gives up after about 20 seconds, so that a program that never
        // starts converting fails the test and does not hang it.
        for (int waited = 0; ! marker.exists() && waited < 20000; waited += 5)
            juce::Thread::sleep (5);
        ASSERT_TRUE (marker.exists()) << "the conversion never got under way";
        marker.deleteFile();

        // Sent only after the marker was seen: a signal that came earlier could find no file in
        // progress, and the line for long.wav would differ.
        process.signal (c.signal);
        EXPECT_EQ (process.wait(), c.status);

        if (! c.intoOutputFolder)
        {
            EXPECT_EQ (process.getOutputLines(), juce::StringArray ("{dir}/long.wav    stopped, nothing written", "{dir}/next.wav    not started: stopped"));

            // Nothing of either: no output, no temporary file.
            EXPECT_EQ (folder.listNames(), juce::StringArray ("long.wav", "next.wav"));
            continue;
        }

        EXPECT_EQ (process.getOutputLines(), juce::StringArray ("{dir}/album/long.wav    stopped, nothing written", "{dir}/album/next.wav    not started: stopped"));

        // The output folder was there before and stays; the sub-folder made
        // for the file stopped does not.
        EXPECT_EQ (folder.listNames(), juce::StringArray ("album", "out"));
        // No entry of any kind is left in "out", so neither out/album nor a temporary file
        // remains.
        EXPECT_EQ (folder.getChildFile ("out").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}

TEST (Console, TwoRunsOverOneListWriteEachOutputOnceAndWhole)
{
    TemporaryFolder folder;
    juce::String list;

    for (int i = 0; i < 24; ++i)
        list << writeTone (folder.getChildFile ("clip" + juce::String (i) + ".wav"), 0.3).getFullPathName() << "\n";

    const juce::MemoryBlock input (list.toRawUTF8(), list.getNumBytesAsUTF8());
    // Both are started before either is waited for, so that they compete for the same names.
    ConsoleProcess first ({ "-j", "2", "-" }, input, folder.get());
    ConsoleProcess second ({ "-j", "2", "-" }, input, folder.get());
    // Losing a file to the other run is no failure: both end with 0.
    EXPECT_EQ (first.wait(), 0) << first.getErrors();
    EXPECT_EQ (second.wait(), 0) << second.getErrors();

    // Every entry written by one run and found existing by the other.
    auto lines = first.getOutputLines();
    lines.addArray (second.getOutputLines());
    for (int i = 0; i < 24; ++i)
    {
        // This exact line means written; the same line with the suffix checked below means found
        // existing. A whole-line search does not confuse the two.
        const auto entry = "{dir}/clip" + juce::String (i) + ".wav    =>    {dir}/clip" + juce::String (i) + "_44100_16_1.wav";
        EXPECT_EQ (lines.indexOf (entry) >= 0 ? 1 : 0, 1) << entry;
        EXPECT_TRUE (lines.contains (entry + "    exists not convert")) << entry;

        const auto facts = readWav (folder.getChildFile ("clip" + juce::String (i) + "_44100_16_1.wav"));
        // 0.3 seconds at 44100 Hz are 13230 frames; an output that both runs had written into, or
        // that was cut short, would hardly come out at that.
        EXPECT_EQ (facts.frames, 13230) << i;
    }

    // Each of the 24 entries has its two lines, which makes 48 and leaves none for a failure or a
    // second writing.
    EXPECT_EQ (lines.size(), 48);
    // 24 inputs and 24 outputs: no temporary file of either run is left.
    EXPECT_EQ (folder.listNames().size(), 48) << folder.listNames().joinIntoString (" ");
}

TEST (Console, OutputsAreTheWindowsByteForByte)
{
    TemporaryFolder folder;
    const auto input = writeTone (folder.getChildFile ("in/tone.wav"), 0.7);

    // What the window runs: its worker, with its settings.
    struct Owner : BatchOwner
    {
        // The formats member is constructed before this body runs, though it is declared further
        // down.
        Owner() { registerAudioFormats (formats); }
        juce::AudioFormatManager& getFormatManager() override { return formats; }
        void appendLog (const juce::String&, LogLine::Kind) override {}
        void setRunState (int) override {}
        juce::AudioFormatManager formats;
    } owner;

    // The worker is filled in by hand and runBatch is called directly on the test's thread. The
    // values must match the console's below, where 16 bits and one channel are the defaults.
    HID_Write_Thread worker;
    worker.owner = &owner;
    worker.inputFiles.add (input.getFullPathName());
    worker.outputFolder = folder.getChildFile ("window").getFullPathName();
    worker.sampleRate = 22050;
    worker.bitsPerSample = 16;
    worker.numChannels = 1;
    worker.runBatch();

    ConsoleProcess process ({ "-r", "22050", "-o", "console", "in/tone.wav" }, {}, folder.get());
    ASSERT_EQ (process.wait(), 0) << process.getErrors();

    juce::MemoryBlock window, console;
    // The two paths differ because the worker got an absolute path, which keeps the file name
    // alone, while the console got "in/tone.wav" and keeps "in".
    ASSERT_TRUE (folder.getChildFile ("window/tone_22050_16_1.wav").loadFileAsData (window));
    ASSERT_TRUE (folder.getChildFile ("console/in/tone_22050_16_1.wav").loadFileAsData (console));
    // Guards the comparison that follows: two empty files would be equal as well. At 22050 Hz, 0.7
    // seconds of 16-bit mono come to about 30 kB.
    EXPECT_GT (window.getSize(), 1000u);
    EXPECT_TRUE (window == console);
}

TEST (Console, TwoInputsWithOneOutputNameAreAFailureNamingTheOther)
{
    TemporaryFolder folder;
    writeTone (folder.getChildFile ("CD1/track1.wav"), 0.1);
    writeTone (folder.getChildFile ("CD2/track1.wav"), 0.1);
    const auto dir = folder.get().getFullPathName();
    const auto first = dir + "/CD1/track1.wav";
    const auto output = dir + "/out/track1_44100_16_1.wav";
    // Absolute paths keep only their file name under an output folder, so both entries come to
    // out/track1_44100_16_1.wav. The first in the list gets it.
    const auto list = dir + "/CD1/track1.wav\n" + dir + "/CD2/track1.wav\n";

    {
        ConsoleProcess process ({ "-o", "out", "-" }, juce::MemoryBlock (list.toRawUTF8(), list.getNumBytesAsUTF8()), folder.get());
        EXPECT_EQ (process.wait(), 1) << process.getErrors();
        EXPECT_EQ (process.getOutputLines(), (juce::StringArray { "{dir}/CD1/track1.wav    =>    {dir}/out/track1_44100_16_1.wav", "{dir}/CD2/track1.wav    not converted: another input has the same output name: {dir}/CD1/track1.wav" }));
    }

    // Run again, the first's output is one of an earlier run: it exists, and
    // the second still loses the name to it.
    ConsoleProcess process ({ "--json", "-o", "out", "-" }, juce::MemoryBlock (list.toRawUTF8(), list.getNumBytesAsUTF8()), folder.get());
    EXPECT_EQ (process.wait(), 1) << process.getErrors();
    const auto lines = juce::StringArray::fromLines (process.getOutput().trimEnd());
    ASSERT_EQ (lines.size(), 2) << process.getOutput();

    rapidjson::Document json;
    json.Parse (lines[0].toRawUTF8());
    ASSERT_FALSE (json.HasParseError()) << lines[0];
    EXPECT_STREQ (json["outcome"].GetString(), "exists");
    // The member is there for a clash alone; a name taken by an earlier run has no other input to
    // tell.
    EXPECT_FALSE (json.HasMember ("same_output_as"));

    json.Parse (lines[1].toRawUTF8());
    ASSERT_FALSE (json.HasParseError()) << lines[1];
    EXPECT_STREQ (json["outcome"].GetString(), "not-converted");
    // In JSON the reason ends at the colon, and the other input's path stands in same_output_as;
    // the text line joins the two.
    EXPECT_STREQ (json["reason"].GetString(), "not converted: another input has the same output name:");
    EXPECT_EQ (juce::String (json["same_output_as"].GetString()), first);
    EXPECT_EQ (juce::String (json["output"].GetString()), output);
}

TEST (Console, AnOutputNameStaysClaimedAcrossTheBatchesOfALongList)
{
    // Entry 1 and entry 2100 meet at one output name with a batch between
    // them; the entries between find outputs of an earlier run, which cost
    // no decoding. The last is the first file again, in the clash's batch:
    // the same file is no clash, and without the first's claim the name
    // would be the clash's.
    TemporaryFolder folder;
    const auto first = writeTone (folder.getChildFile ("CD1/track1.wav"), 0.1).getFullPathName();
    const auto last = writeTone (folder.getChildFile ("CD2/track1.wav"), 0.1).getFullPathName();
    // These are indexes from 0. The clash is placed by the batch limit, so it falls past the first
    // batch whatever that limit is; the repeated first file comes right after it and is the last.
    const int clash = ConsoleRun::maxEntriesPerBatch + 51, sameFileAgain = clash + 1, count = clash + 2;
    juce::StringArray entries { first };
    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());

    // Runs from 1 up to the clash, so that an entry's index is also the index of its output line.
    // The inputs are empty files: with their outputs already there they are not decoded.
    for (int i = 1; i < clash; ++i)
    {
        const auto input = folder.getChildFile ("m/f" + juce::String (i) + ".wav");
        ASSERT_TRUE (input.create());
        ASSERT_TRUE (folder.getChildFile ("out/f" + juce::String (i) + "_44100_16_1.wav").replaceWithText ("an earlier run's"));
        entries.add (input.getFullPathName());
    }

    entries.add (last);
    entries.add (first);
    const auto list = entries.joinIntoString ("\n") + "\n";
    const juce::MemoryBlock standardInput (list.toRawUTF8(), list.getNumBytesAsUTF8());
    const juce::String clashLine = "{dir}/CD2/track1.wav    not converted: another input has the same output name: {dir}/CD1/track1.wav";
    const auto output = folder.getChildFile ("out/track1_44100_16_1.wav");

    {
        // Must come before the real run, which makes the output: the two lines expected to end in
        // "free" would then say that it exists.
        ConsoleProcess process ({ "--dry-run", "-o", "out", "-" }, standardInput, folder.get());
        EXPECT_EQ (process.wait(), 1) << process.getErrors();
        const auto lines = process.getOutputLines();
        ASSERT_EQ (lines.size(), count) << process.getErrors();
        EXPECT_EQ (lines[0], "{dir}/CD1/track1.wav    =>    {dir}/out/track1_44100_16_1.wav    free");
        EXPECT_EQ (lines[clash], clashLine);
        // The same file named twice does not clash with itself, and as nothing was written its
        // name is still free.
        EXPECT_EQ (lines[sameFileAgain], "{dir}/CD1/track1.wav    =>    {dir}/out/track1_44100_16_1.wav    free");
        EXPECT_FALSE (output.exists());
    }

    {
        const auto journal = folder.getChildFile ("journal.jsonl");
        // The real run, with a journal that is kept outside "out", where it cannot be mistaken for
        // an output.
        ConsoleProcess process ({ "--json", "--journal", journal.getFullPathName(), "-o", "out", "-" }, standardInput, folder.get());
        EXPECT_EQ (process.wait(), 1) << process.getErrors();
        const auto lines = juce::StringArray::fromLines (process.getOutput().trimEnd());
        ASSERT_EQ (lines.size(), count);

        std::map<std::string, int> outcomes;
        rapidjson::Document json;

        for (const auto& line : lines)
        {
            json.Parse (line.toRawUTF8());
            ASSERT_FALSE (json.HasParseError()) << line;
            ++outcomes[json["outcome"].GetString()];
        }

        // The existing ones are the clash - 1 fillers and the first file's second entry, which
        // finds the output its first entry has just written: together clash, which is count - 2.
        EXPECT_EQ (outcomes, (std::map<std::string, int> { { "written", 1 }, { "exists", count - 2 }, { "not-converted", 1 } }));

        json.Parse (lines[sameFileAgain].toRawUTF8());
        EXPECT_STREQ (json["outcome"].GetString(), "exists");
        EXPECT_FALSE (json.HasMember ("same_output_as"));

        json.Parse (lines[clash].toRawUTF8());
        EXPECT_STREQ (json["outcome"].GetString(), "not-converted");
        EXPECT_EQ (juce::String (json["input"].GetString()), last);
        EXPECT_EQ (juce::String (json["output"].GetString()), output.getFullPathName());
        EXPECT_EQ (juce::String (json["same_output_as"].GetString()), first);

        // The journal has the same line, though entries end in any order.
        auto journalled = juce::StringArray::fromLines (journal.loadFileAsString().trimEnd());
        // The journal's order is not fixed, so its lines are looked up and counted rather than
        // compared by index.
        EXPECT_TRUE (journalled.contains (lines[clash]));
        EXPECT_EQ (journalled.size(), count);
        // 0.1 seconds at 44100 Hz: the output is whole.
        EXPECT_EQ (readWav (output).frames, 4410);
    }

    // Run again, the first's output is one of an earlier run.
    ConsoleProcess process ({ "-o", "out", "-" }, standardInput, folder.get());
    EXPECT_EQ (process.wait(), 1) << process.getErrors();
    const auto lines = process.getOutputLines();
    ASSERT_EQ (lines.size(), count);
    EXPECT_EQ (lines[0], "{dir}/CD1/track1.wav    =>    {dir}/out/track1_44100_16_1.wav    exists not convert");
    // Finding its output on disk does not cost the first entry its claim, so the second is refused
    // as a clash and not reported as existing.
    EXPECT_EQ (lines[clash], clashLine);
    EXPECT_EQ (lines[sameFileAgain], lines[0]);
}

TEST (Console, UnderAnOutputFolderEntriesKeepTheFoldersTheyWereWrittenWith)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments; // {dir}: the fixture's folder; the command runs in {dir}/album
        juce::String standardInput;
        juce::StringArray outputs; // under {dir}/out, one per entry in order
    };

    // For "CD1/../../album/take10.wav" the first ".." cancels CD1 and the second would leave the
    // working folder; what climbs out keeps only its file name, so the output is
    // out/take10_44100_16_1.wav. An absolute entry keeps the folders below --base, so with {dir}
    // as base {dir}/album/CD1/b.wav goes to out/album/CD1, while one outside the base again keeps
    // the name alone.
    const Case cases[] = {
        { "relative entries, \"./\" folded", { "-o", "{dir}/out", "CD1/b.wav", "./take10.wav" }, {}, { "CD1/b_44100_16_1.wav", "take10_44100_16_1.wav" } },
        { "relative entries on standard input", { "-o", "{dir}/out", "-" }, "CD1/b.wav\n./take10.wav\n", { "CD1/b_44100_16_1.wav", "take10_44100_16_1.wav" } },
        { "a \"..\" never climbs out", { "-o", "{dir}/out", "../tone.wav", "CD1/../../album/take10.wav" }, {}, { "tone_44100_16_1.wav", "take10_44100_16_1.wav" } },
        { "absolute entries: the file name alone", { "-o", "{dir}/out", "{dir}/album/CD1/b.wav" }, {}, { "b_44100_16_1.wav" } },
        { "absolute entries under --base", { "--base", "{dir}", "-o", "{dir}/out", "{dir}/album/CD1/b.wav", "{dir}/tone.wav" }, {}, { "album/CD1/b_44100_16_1.wav", "tone_44100_16_1.wav" } },
        { "absolute entries outside --base", { "--base", "{dir}/album/CD1", "-o", "{dir}/out", "{dir}/album/take10.wav", "{dir}/album/CD1/../../tone.wav" }, {}, { "take10_44100_16_1.wav", "tone_44100_16_1.wav" } },
        { "--base leaves relative entries alone", { "--base", "{dir}/album/CD1", "-o", "{dir}/out", "CD1/b.wav" }, {}, { "CD1/b_44100_16_1.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        makeFixture (folder.get());
        const auto dir = folder.get().getFullPathName();
        juce::StringArray arguments;

        for (const auto& argument : c.arguments)
            arguments.add (argument.replace ("{dir}", dir));

        const juce::MemoryBlock input (c.standardInput.toRawUTF8(), c.standardInput.getNumBytesAsUTF8());
        // Runs in the sub-folder, so that "../tone.wav" names a file that exists and lies above
        // the working folder.
        ConsoleProcess process (arguments, input, folder.getChildFile ("album"));
        process.wait();

        const auto lines = process.getOutputLines();
        ASSERT_EQ (lines.size(), c.outputs.size()) << process.getOutput() << process.getErrors();

        for (int i = 0; i < lines.size(); ++i)
        {
            // The output path appears in full here: getOutputLines replaces the working folder,
            // which is {dir}/album, and "out" lies beside it. That the line ends there also rules
            // out a note such as "exists not convert".
            EXPECT_TRUE (lines[i].endsWith ("    =>    " + dir + "/out/" + c.outputs[i])) << lines[i];
            EXPECT_TRUE (folder.getChildFile ("out/" + c.outputs[i]).existsAsFile()) << c.outputs[i];
        }

        // Nothing lands outside the output folder, nor next to an input.
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, true, "*_44100_16_1.wav").size() - folder.getChildFile ("out").findChildFiles (juce::File::findFiles, true).size(), 1); // the fixture's own
    }
}

TEST (Console, ADryRunTellsEachOutputNameAndWritesNothing)
{
    TemporaryFolder folder;
    makeFixture (folder.get());
    writeTone (folder.getChildFile ("CD2/take2.wav"), 0.1);
    const auto dir = folder.get().getFullPathName();
    // Holds the name that tone.wav gets under "out", so one entry of the dry run finds its output
    // taken.
    const auto taken = folder.getChildFile ("out/tone_44100_16_1.wav");
    ASSERT_TRUE (taken.getParentDirectory().createDirectory());
    ASSERT_TRUE (taken.replaceWithText ("an earlier run's"));

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::StringArray lines;
        int status;
    };

    // Under --base album the first take2.wav keeps just its name, and the one in CD2 lies outside
    // the base and does too, which makes the clash. A taken name leaves the status at 0, while a
    // clash or a missing file makes it 1, as in a real run. The paths are spelled out because
    // these arguments are passed on without replacing "{dir}".
    const Case cases[] = {
        { "free and taken names", { "--dry-run", "-o", "out", "album/take2.wav", "tone.wav" }, { "{dir}/album/take2.wav    =>    {dir}/out/album/take2_44100_16_1.wav    free", "{dir}/tone.wav    =>    {dir}/out/tone_44100_16_1.wav    exists not convert" }, 0 },
        { "a name another input has", { "--dry-run", "-o", "out", "--base", dir + "/album", dir + "/album/take2.wav", dir + "/CD2/take2.wav" }, { "{dir}/album/take2.wav    =>    {dir}/out/take2_44100_16_1.wav    free", "{dir}/CD2/take2.wav    not converted: another input has the same output name: {dir}/album/take2.wav" }, 1 },
        { "a missing file, next to the inputs", { "--dry-run", "nope.wav", "tone.wav" }, { "{dir}/nope.wav    not converted: there is no such file", "{dir}/tone.wav    =>    {dir}/tone_44100_16_1.wav    free" }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken for each case, folders included and at every depth, so that even an empty folder
        // made on the way would be noticed.
        const auto before = folder.get().findChildFiles (juce::File::findFilesAndDirectories, true);
        ConsoleProcess process (c.arguments, {}, folder.get());
        EXPECT_EQ (process.wait(), c.status) << process.getErrors();
        EXPECT_EQ (process.getOutputLines(), c.lines);
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFilesAndDirectories, true), before);
    }

    ConsoleProcess process ({ "--dry-run", "--json", "-o", "out", "album/take2.wav", "tone.wav" }, {}, folder.get());
    EXPECT_EQ (process.wait(), 0) << process.getErrors();
    const auto lines = juce::StringArray::fromLines (process.getOutput().trimEnd());
    ASSERT_EQ (lines.size(), 2) << process.getOutput();
    EXPECT_TRUE (lines[0].contains (R"("outcome":"free")")) << lines[0];
    EXPECT_TRUE (lines[1].contains (R"("outcome":"exists")")) << lines[1];
    // The name reported as free lies in out/album, and telling it must not create that folder.
    EXPECT_FALSE (folder.getChildFile ("out/album").exists());
}
