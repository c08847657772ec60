#include "ByteTree.h"
#include "DisplayText.h"
#include "HID_Write_Thread.h"
#include "InputPaths.h"
#include "RecordingOwner.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
/** The bytes of a short 16-bit stereo WAV at 44.1 kHz. */
std::string makeWav (const ByteTree& tree)
{
    const juce::File seed (tree / "seed.wav");

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (seed.createOutputStream().release(), 44100, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, 441);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * std::sin (0.06f * (float) i));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    const auto bytes = ByteTree::read (seed.getFullPathName().toStdString());
    seed.deleteFile();
    return bytes;
}

std::string outputOf (const std::string& name)
{
    return name.substr (0, name.rfind ('.')) + "_22050_16_1.wav";
}

/** A batch as the panel runs one: the input list's text through InputPaths,
    its entries to the worker. */
class ByteNameBatch : public ::testing::Test
{
protected:
    ByteNameBatch()
    {
        worker.owner = &owner;
        worker.sampleRate = 22050;
        worker.bitsPerSample = 16;
        worker.numChannels = 1;
    }

    juce::StringArray start (const juce::String& inputText)
    {
        const auto entries = inputPaths.forStart (inputText, {});
        worker.inputFiles = entries.paths;
        worker.inputBaseFolders = entries.baseFolders;
        worker.runBatch();
        return entries.paths;
    }

    ByteTree tree;
    const ParameterList parameters;
    const InputPaths inputPaths { parameters };
    HID_Write_Thread worker;
    RecordingOwner owner;
};

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

TEST_F (ByteNameBatch, EveryNameInAFolderIsConvertedUnderItsOwnBytes)
{
    const auto names = ByteTree::everyKindOfName (".wav");
    ASSERT_TRUE (tree.writeAll (names, makeWav (tree)));

    const auto entries = start (juce::String (tree.path()));

    ASSERT_EQ (entries.size(), (int) names.size());
    ASSERT_EQ (owner.getLines().size(), (int) names.size());

    for (const auto kind : owner.getKinds())
        EXPECT_TRUE (kind == LogLine::Kind::written || kind == LogLine::Kind::summary);

    // Nothing but the inputs and their outputs, each under the input's bytes.
    std::vector<std::string> expected { "d\xf0" }, expectedInFolder { "x.wav", "x_22050_16_1.wav" };

    for (const auto& name : names)
        if (name.find ('/') == std::string::npos)
            expected.insert (expected.end(), { name, outputOf (name) });

    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (tree.names(), expected);
    EXPECT_EQ (tree.names ("d\xf0"), expectedInFolder);

    // Each line on its own: no control character reaches the log.
    for (const auto& line : owner.getLines())
        EXPECT_FALSE (DisplayText::hasControls (line)) << line;

    const auto lineOf = [this] (const std::string& shownInput, const std::string& shownOutput)
    { return utf8 (tree / shownInput) + LogLine::arrow + utf8 (tree / shownOutput); };
    const auto& lines = owner.getLines();

    EXPECT_TRUE (lines.contains (lineOf ("\xef\xbf\xbd.wav", "\xef\xbf\xbd_22050_16_1.wav")));
    EXPECT_TRUE (lines.contains (lineOf ("\\n.wav", "\\n_22050_16_1.wav")));
    EXPECT_TRUE (lines.contains (lineOf ("d\xef\xbf\xbd/x.wav", "d\xef\xbf\xbd/x_22050_16_1.wav")));
    EXPECT_TRUE (lines.contains (lineOf ("Voil\xef\xbf\xbd - une chanson\xef\xbf\xbd.wav", "Voil\xef\xbf\xbd - une chanson\xef\xbf\xbd_22050_16_1.wav")));
    EXPECT_TRUE (lines.contains (lineOf ("caf\xc3\xa9.wav", "caf\xc3\xa9_22050_16_1.wav"))); // text: as it is
}

TEST_F (ByteNameBatch, AnOutputFolderKeepsTheSubFoldersBytes)
{
    ASSERT_TRUE (tree.writeAll ({ "in\xe9/d\xf0/x\x85.wav" }, makeWav (tree)));
    ASSERT_TRUE (tree.makeFolder ("out"));
    worker.outputFolder = juce::String (tree / "out");

    // The folder dropped earlier, remembered as a drop remembers it.
    const auto given = InputPaths::findFolders ({ FilePath::fromBytes (tree / "in\xe9").toEntryText() });
    ASSERT_EQ (given.size(), 1);
    const auto entries = inputPaths.forStart (given[0], given);
    worker.inputFiles = entries.paths;
    worker.inputBaseFolders = entries.baseFolders;
    worker.runBatch();

    EXPECT_EQ (owner.getKinds().front(), LogLine::Kind::written) << owner.getLines()[0];
    EXPECT_EQ (tree.names ("out/in\xe9/d\xf0"), std::vector<std::string> { "x\x85_22050_16_1.wav" });
}

TEST_F (ByteNameBatch, EntriesThatAreNoFileToReadSayWhy)
{
    const auto wav = makeWav (tree);
    ASSERT_TRUE (tree.write ("'both.wav'", wav));
    ASSERT_TRUE (tree.write ("both.wav", wav));
    ASSERT_TRUE (tree.write ("only.wav", wav));
    ASSERT_EQ (::mkfifo ((tree / "pipe.wav").c_str(), 0644), 0);

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto socketPath = tree / "sock\xe9.wav";
    ASSERT_LT (socketPath.size(), sizeof (address.sun_path));
    std::copy (socketPath.begin(), socketPath.end(), address.sun_path);
    const auto socket = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ (::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    std::string tooLong = tree.path();
    while (tooLong.size() <= PATH_MAX)
        tooLong += "/" + std::string (200, 'd');

    struct Case
    {
        std::string entry;
        const char* expected; // the log line after the tree's path
    };

    const Case cases[] = {
        { "'" + (tree / "'both.wav'") + "'", "/'both.wav'    =>    {dir}/'both_22050_16_1.wav" }, // the literal name first
        { "'" + (tree / "only.wav") + "'", "/only.wav    =>    {dir}/only_22050_16_1.wav" },
        { tree / "pipe.wav", "/pipe.wav    not converted: not a regular file" },
        { socketPath, "/sock\xef\xbf\xbd.wav    not converted: not a regular file" },
        { tooLong + "/x.wav", nullptr },
    };

    for (const auto& c : cases)
    {
        RecordingOwner caseOwner; // each case a batch of its own
        worker.owner = &caseOwner;
        const auto entries = inputPaths.forStart (FilePath::fromBytes (c.entry).toEntryText(), {});
        worker.inputFiles = entries.paths;
        worker.runBatch();

        ASSERT_EQ (caseOwner.getLines().size(), 1) << c.entry;
        const auto line = caseOwner.getLines()[0];

        if (c.expected == nullptr)
            EXPECT_TRUE (line.endsWith ("x.wav    not converted: the path is too long")) << line;
        else
            EXPECT_EQ (line.replace (utf8 (tree.path()), "{dir}"), "{dir}" + utf8 (c.expected));
    }

    ::close (socket);
    EXPECT_EQ (tree.names(), (std::vector<std::string> { "'both.wav'", "'both_22050_16_1.wav", "both.wav", "only.wav", "only_22050_16_1.wav", "pipe.wav", "sock\xe9.wav" }));
}
#endif
