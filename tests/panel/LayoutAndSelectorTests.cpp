/*
 * Pins down the panel's look and its three selectors: where each widget stands, what it shows, and
 * which number a selection stands for. The PanelTest fixture supplies a panel of 800 by 600, and
 * ui() gives access to its widgets. Bounds are compared as exact pixels, so a deliberate change of
 * layout has to be carried into the numbers here. The selectors are read through
 * selectedParameterValue, which takes the box, the group and a fallback.
 */
#include "PanelTestSupport.h"

TEST_F (PanelTest, LayoutAt800By600)
{
    EXPECT_EQ (panel->getWidth(), 800);
    EXPECT_EQ (panel->getHeight(), 600);

    // Each rectangle is x, y, width and height. The bottom row hangs from the lower edge, 600 - 40
    // = 560, and the start button from the right one, 800 - 160 = 640.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { ui (*panel).bitUnitLabel.get(), { 408, 560, 32, 24 } },
        { ui (*panel).hzUnitLabel.get(), { 208, 560, 28, 24 } },
        { ui (*panel).startButton.get(), { 640, 560, 144, 24 } },
        { ui (*panel).outputLogEditor.get(), { 16, 253, 768, 259 } },
        { ui (*panel).inputFilesEditor.get(), { 16, 16, 768, 201 } },
        { ui (*panel).statusLabel.get(), { 272, 221, 371, 32 } },
        { ui (*panel).clearInputButton.get(), { 659, 225, 120, 24 } },
        { ui (*panel).sampleRateBox.get(), { 104, 560, 104, 24 } },
        { ui (*panel).bitDepthBox.get(), { 336, 560, 72, 24 } },
        { ui (*panel).sampleRateLabel.get(), { 16, 560, 88, 24 } },
        { ui (*panel).bitDepthLabel.get(), { 248, 560, 88, 24 } },
        { ui (*panel).channelBox.get(), { 528, 560, 88, 24 } },
        { ui (*panel).channelLabel.get(), { 448, 560, 80, 24 } },
        { ui (*panel).addFileButton.get(), { 16, 225, 120, 24 } },
        { ui (*panel).addFolderButton.get(), { 144, 225, 120, 24 } },
        { &ui (*panel).outputFolderRow->getLabel(), { 16, 528, 104, 24 } },
        { &ui (*panel).outputFolderRow->getBox(), { 120, 528, 496, 24 } },
        { &ui (*panel).outputFolderRow->getOpenButton(), { 624, 528, 160, 24 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The fifteen widgets are the panel's first children, in creation order.
    EXPECT_EQ (panel->getChildComponent (0), ui (*panel).bitUnitLabel.get());
    EXPECT_EQ (panel->getChildComponent (13), ui (*panel).addFileButton.get());
    EXPECT_EQ (panel->getChildComponent (14), ui (*panel).addFolderButton.get());
}

TEST_F (PanelTest, SmallSizesClampToZeroAndKeepFixedPositions)
{
    panel->setSize (200, 100);

    // The width is 200 - 32 = 168. The height would be 100 - 341, below zero, and has to stop at
    // 0; the status label's width, 200 - 429, does the same.
    EXPECT_EQ (ui (*panel).outputLogEditor->getBounds(), juce::Rectangle<int> (16, 253, 168, 0));
    EXPECT_EQ (ui (*panel).statusLabel->getBounds(), juce::Rectangle<int> (272, 221, 0, 32));
    EXPECT_EQ (ui (*panel).startButton->getBounds(), juce::Rectangle<int> (40, 60, 144, 24));
    EXPECT_EQ (ui (*panel).sampleRateLabel->getBounds(), juce::Rectangle<int> (16, 60, 88, 24));

    // Growing after the small size shows that nothing stays clamped: the log becomes 1200 - 32 =
    // 1168 wide and 900 - 341 = 559 high.
    panel->setSize (1200, 900);
    EXPECT_EQ (ui (*panel).outputLogEditor->getBounds(), juce::Rectangle<int> (16, 253, 1168, 559));
    EXPECT_EQ (ui (*panel).outputFolderRow->getBox().getBounds(), juce::Rectangle<int> (120, 828, 896, 24));
    EXPECT_EQ (ui (*panel).clearInputButton->getBounds(), juce::Rectangle<int> (1059, 225, 120, 24));
}

TEST_F (PanelTest, SelectorsAreFilledFromTheListWithDefaults)
{
    auto& rates = *ui (*panel).sampleRateBox;
    // Stops the test here if the count is wrong, since the lines below read items by fixed index.
    ASSERT_EQ (rates.getNumItems(), 13);
    EXPECT_EQ (rates.getItemText (0), "192000");
    EXPECT_EQ (rates.getItemText (12), "6000");
    // Ids are the index plus one, because a juce::ComboBox uses id 0 for no selection.
    EXPECT_EQ (rates.getItemId (0), 1);
    EXPECT_EQ (rates.getItemId (12), 13);
    EXPECT_EQ (rates.getText(), "44100");

    auto& bits = *ui (*panel).bitDepthBox;
    ASSERT_EQ (bits.getNumItems(), 3);
    EXPECT_EQ (bits.getItemText (0), "8");
    EXPECT_EQ (bits.getText(), "16");

    auto& channels = *ui (*panel).channelBox;
    ASSERT_EQ (channels.getNumItems(), 2);
    EXPECT_EQ (channels.getItemText (1), "stereo");
    EXPECT_EQ (channels.getText(), "mono");

    EXPECT_EQ (panel->selectedParameterValue (rates, "samplerate", 44100), 44100);
    EXPECT_EQ (panel->selectedParameterValue (bits, "bit", 16), 16);
    EXPECT_EQ (panel->selectedParameterValue (channels, "channel", 1), 1);
}

TEST_F (PanelTest, SelectedValuesFollowTheChoiceAndFallBack)
{
    struct Case
    {
        juce::ComboBox* box;
        const char* group;
        int fallback;
        int index;
        int expected;
    };

    // The result is the list's number, not the item's text: index 1 of the channel box reads
    // "stereo" and gives 2. An index of -1 stands for no selection and must give the fallback.
    const Case cases[] = {
        { ui (*panel).sampleRateBox.get(), "samplerate", 44100, 0, 192000 },
        { ui (*panel).sampleRateBox.get(), "samplerate", 44100, 12, 6000 },
        { ui (*panel).bitDepthBox.get(), "bit", 16, 0, 8 },
        { ui (*panel).bitDepthBox.get(), "bit", 16, 2, 24 },
        { ui (*panel).channelBox.get(), "channel", 1, 1, 2 },
        { ui (*panel).sampleRateBox.get(), "samplerate", 44100, -1, 44100 },
        { ui (*panel).bitDepthBox.get(), "bit", 16, -1, 16 },
        { ui (*panel).channelBox.get(), "channel", 1, -1, 1 },
    };

    for (const auto& c : cases)
    {
        // Id 0 clears the box. Cases share boxes, so each one sets its own state and does not rely
        // on the one before.
        if (c.index < 0)
            c.box->setSelectedId (0, juce::dontSendNotification);
        else
            c.box->setSelectedItemIndex (c.index, juce::dontSendNotification);

        EXPECT_EQ (panel->selectedParameterValue (*c.box, c.group, c.fallback), c.expected) << c.group << " " << c.index;
    }
}

TEST_F (PanelTest, WidgetsHaveTheirTextsAndSettings)
{
    EXPECT_EQ (ui (*panel).startButton->getButtonText(), "Start");
    // The ellipsis is not ASCII, so the text has to be marked as UTF-8 for juce::String to read it
    // properly.
    EXPECT_EQ (ui (*panel).addFileButton->getButtonText(), juce::String (juce::CharPointer_UTF8 ("Add audio files…")));
    EXPECT_EQ (ui (*panel).addFolderButton->getButtonText(), juce::String (juce::CharPointer_UTF8 ("Add a folder…")));
    EXPECT_EQ (ui (*panel).clearInputButton->getButtonText(), "Clear input files");
    EXPECT_EQ (ui (*panel).sampleRateLabel->getText(), "Sample rate:");
    EXPECT_EQ (ui (*panel).channelLabel->getText(), "Channels:");
    EXPECT_EQ (ui (*panel).hzUnitLabel->getText(), "Hz");
    EXPECT_EQ (ui (*panel).startButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff5bc4fd));
    // The log takes no typing.
    EXPECT_FALSE (ui (*panel).outputLogEditor->keyPressed (juce::KeyPress ('x')));
    // The key press above was refused, and it must not have left a character behind either.
    EXPECT_EQ (ui (*panel).outputLogEditor->getText(), "");
    EXPECT_FALSE (ui (*panel).inputFilesEditor->isReadOnly());
    EXPECT_TRUE (ui (*panel).inputFilesEditor->getReturnKeyStartsNewLine());
    EXPECT_EQ (ui (*panel).sampleRateLabel->getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (ui (*panel).statusLabel->getJustificationType(), juce::Justification::centredLeft);

    juce::Image image (juce::Image::ARGB, 800, 600, true);
    juce::Graphics g (image);
    // Calling paint directly draws the panel without its children. The pixel at (400, 300)
    // therefore shows the background, although the log covers that place on screen.
    panel->paint (g);
    EXPECT_EQ (image.getPixelAt (400, 300), juce::Colour (0xffc6c6c6));
}
