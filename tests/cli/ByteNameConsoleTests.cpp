/*
 * Runs sondrel-convert over files whose names are arbitrary bytes, not all of them UTF-8, and
 * checks that the files keep those bytes while the printed lines stay valid text. A ByteTree makes
 * the files, makeWav gives them their contents, ConsoleProcess runs the program in the tree's
 * folder and linesOf splits what it printed. One test hands over a folder and reads the names back
 * from text and JSON; the other sends a NUL-separated list on standard input.
 */
#include "ByteTree.h"
#include "ConsoleProcess.h"
#include "DisplayText.h"
#include "FilePath.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <rapidjson/document.h>
#include <set>

namespace
{
std::string makeWav (const ByteTree& tree)
{
    const juce::File seed (tree / "seed.wav");

    {
        // The writer completes the WAV header and closes the file when it is destroyed, so this
        // scope must end before the bytes are read back.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (seed.createOutputStream().release(), 44100, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, 441);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    const auto bytes = ByteTree::read (seed.getFullPathName().toStdString());
    // The second test compares the tree's whole listing, where a seed left behind would show.
    seed.deleteFile();
    return bytes;
}

// Two digits make one byte: "e92e" gives 0xe9 and '.'. An odd digit at the end is dropped.
std::string fromHex (const std::string& hex)
{
    std::string bytes;

    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char) std::stoi (hex.substr (i, 2), nullptr, 16);

    return bytes;
}

// Asks stat with the raw bytes, since a juce::File would take the path through a juce::String,
// which is text. True for a folder too.
bool exists (const std::string& path)
{
    struct stat info;
    return ::stat (path.c_str(), &info) == 0;
}

/** Standard output's lines, checked to be UTF-8 first. */
std::vector<std::string> linesOf (const ConsoleProcess& process)
{
    const auto bytes = process.getOutputBytes();
    EXPECT_TRUE (FilePath::isUtf8 (bytes));

    std::vector<std::string> lines;
    size_t start = 0;

    // A line ends at its '\n'; bytes after the last one are dropped, so an unfinished line makes
    // the count come out short.
    for (auto end = bytes.find ('\n'); end != std::string::npos; start = end + 1, end = bytes.find ('\n', start))
        lines.push_back (bytes.substr (start, end - start));

    return lines;
}
} // namespace

TEST (ByteNameConsole, EveryNameInAFolderIsConvertedAndReportedAsValidText)
{
    ByteTree tree;
    const auto names = ByteTree::everyKindOfName (".wav");
    ASSERT_TRUE (tree.writeAll ([&names]
                                {
                                    std::vector<std::string> underNames;
                                    for (const auto& name : names)
                                        underNames.push_back ("names/" + name);
                                    return underNames; }(),
                                makeWav (tree)));

    // The text lines: one per file, however many line breaks the names hold.
    {
        ConsoleProcess process ({ "-r", "22050", "-c", "1", "names" }, {}, tree.file());
        ASSERT_EQ (process.wait(), 0) << process.getErrors();
        const auto lines = linesOf (process);
        EXPECT_EQ (lines.size(), names.size());

        for (const auto& line : lines)
            EXPECT_FALSE (DisplayText::hasControls (juce::String::fromUTF8 (line.data(), (int) line.size()))) << line;

        const auto shown = juce::String::fromUTF8 ((tree / "names/\xef\xbf\xbd.wav    =>    ").c_str());
        EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [&shown] (const std::string& line)
                                  { return juce::String::fromUTF8 (line.data(), (int) line.size()).startsWith (shown); }),
                   0x80) // the 128 bytes from 0x80 on, each shown as U+FFFD
            << shown;
    }

    // JSON: a script finds every input and output by the bytes given.
    ConsoleProcess process ({ "--json", "-r", "8000", "-c", "1", "names" }, {}, tree.file());
    ASSERT_EQ (process.wait(), 0) << process.getErrors();
    const auto lines = linesOf (process);
    ASSERT_EQ (lines.size(), names.size());
    // Sets, so that two entries reported under one name would shrink them and fail the checks
    // below.
    std::set<std::string> inputs, outputs;

    for (const auto& line : lines)
    {
        rapidjson::Document json;
        json.Parse (line.c_str());
        ASSERT_FALSE (json.HasParseError()) << line;
        EXPECT_STREQ (json["outcome"].GetString(), "written") << line;

        // The hex member is expected just when the name is not UTF-8; otherwise the plain one
        // holds the exact bytes.
        const std::string input = json.HasMember ("input_bytes") ? fromHex (json["input_bytes"].GetString()) : json["input"].GetString();
        const std::string output = json.HasMember ("output_bytes") ? fromHex (json["output_bytes"].GetString()) : json["output"].GetString();
        EXPECT_EQ (json.HasMember ("input_bytes"), ! FilePath::isUtf8 (input)) << line;
        EXPECT_TRUE (exists (input)) << line;
        EXPECT_TRUE (exists (output)) << line;
        inputs.insert (input);
        outputs.insert (output);
    }

    std::set<std::string> expected;
    for (const auto& name : names)
        expected.insert (tree / ("names/" + name));

    // The folder also holds the first run's _22050_16_1 outputs by now; equality shows that they
    // were not taken as inputs.
    EXPECT_EQ (inputs, expected);
    EXPECT_EQ (outputs.size(), names.size());
    EXPECT_TRUE (exists (tree / "names/\xe9_8000_16_1.wav"));
    EXPECT_TRUE (exists (tree / "names/d\xf0/x_8000_16_1.wav"));
}

TEST (ByteNameConsole, StandardInputTakesNamesAsBytes)
{
    ByteTree tree;
    const auto wav = makeWav (tree);
    ASSERT_TRUE (tree.writeAll ({ "Voil\xe0.wav", "'q.wav'", "a\nb.wav" }, wav));

    // NUL-separated, with a fake log line inside a name.
    const std::string records = std::string ("Voil\xe0.wav") + '\0' + "'q.wav'" + '\0' + "a\nb.wav" + '\0' + "x\n" + (tree / "y.wav    =>    forged.wav") + '\0';
    ConsoleProcess process ({ "-0", "-" }, juce::MemoryBlock (records.data(), records.size()), tree.file());
    // The last record names no file, which is what makes the status 1; the other three are
    // converted.
    EXPECT_EQ (process.wait(), 1) << process.getErrors();

    const auto shown = [&tree] (const std::string& rest)
    { return tree / rest; };

    // "'q.wav'" is cut at its last dot, so the closing quote goes with the extension and
    // 'q_44100_16_1.wav remains. The last record's line break is printed as a backslash and an n,
    // which keeps the made-up log line inside one line.
    EXPECT_EQ (linesOf (process), (std::vector<std::string> {
                                      shown ("Voil\xef\xbf\xbd.wav    =>    ") + shown ("Voil\xef\xbf\xbd_44100_16_1.wav"),
                                      shown ("'q.wav'    =>    ") + shown ("'q_44100_16_1.wav"),
                                      shown ("a\\nb.wav    =>    ") + shown ("a\\nb_44100_16_1.wav"),
                                      shown ("x\\n") + tree.path() + "/y.wav    =>    forged.wav    not converted: there is no such file",
                                  }));
    EXPECT_EQ (tree.names(), (std::vector<std::string> { "'q.wav'", "'q_44100_16_1.wav", "Voil\xe0.wav", "Voil\xe0_44100_16_1.wav", "a\nb.wav", "a\nb_44100_16_1.wav" }));
}
