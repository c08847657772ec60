#include "ByteTree.h"
#include "PanelTestSupport.h"

#if ! JUCE_WINDOWS
/** The window's way for names that are no text: a drop of their folder
    lists them as URIs of their bytes, Start converts them under those
    bytes, and the log shows them with U+FFFD, each on one line. */
TEST_F (PanelTest, ADroppedFolderOfNamesThatAreNoTextIsConvertedUnderTheirBytes)
{
    ByteTree tree;
    const auto seed = writeShortWav (tree.file().getChildFile ("seed.wav"));
    const auto wav = ByteTree::read (seed.getFullPathName().toStdString());
    ASSERT_TRUE (seed.deleteFile());
    ASSERT_TRUE (tree.writeAll ({ "Voil\xe0.wav", "d\xf0/x\x85.wav", "a\nb.wav" }, wav));

    panel->filesDropped ({ juce::String (tree.path()) }, 0, 0);
    waitForDrops();

    const auto uri = juce::String ("file://") + juce::String (tree.path());
    EXPECT_EQ (droppedLines(), (juce::StringArray { uri + "/a%0Ab.wav", uri + "/d%F0/x%85.wav", uri + "/Voil%E0.wav" }));

    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    const auto shown = [&tree] (const char* name)
    { return juce::String::fromUTF8 ((tree / name).c_str()); };
    juce::StringArray log;
    log.addLines (ui (*panel).outputLogEditor->getText());

    EXPECT_TRUE (log.contains (shown ("a\\nb.wav") + "    =>    " + shown ("a\\nb_44100_16_1.wav"))) << log.joinIntoString ("\n");
    EXPECT_TRUE (log.contains (shown ("d\xef\xbf\xbd/x\xef\xbf\xbd.wav") + "    =>    " + shown ("d\xef\xbf\xbd/x\xef\xbf\xbd_44100_16_1.wav"))) << log.joinIntoString ("\n");
    EXPECT_TRUE (log.contains (shown ("Voil\xef\xbf\xbd.wav") + "    =>    " + shown ("Voil\xef\xbf\xbd_44100_16_1.wav"))) << log.joinIntoString ("\n");

    EXPECT_EQ (tree.names(), (std::vector<std::string> { "Voil\xe0.wav", "Voil\xe0_44100_16_1.wav", "a\nb.wav", "a\nb_44100_16_1.wav", "d\xf0" }));
    EXPECT_EQ (tree.names ("d\xf0"), (std::vector<std::string> { "x\x85.wav", "x\x85_44100_16_1.wav" }));
}
#endif
