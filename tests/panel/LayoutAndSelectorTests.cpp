#include "PanelTestSupport.h"

TEST_F (PanelTest, LayoutAt800By600)
{
    EXPECT_EQ (panel->getWidth(), 800);
    EXPECT_EQ (panel->getHeight(), 600);

    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { panel->bitUnitLabel.get(), { 408, 560, 32, 24 } },
        { panel->hzUnitLabel.get(), { 208, 560, 28, 24 } },
        { panel->startButton.get(), { 640, 560, 144, 24 } },
        { panel->outputLogEditor.get(), { 16, 253, 768, 259 } },
        { panel->inputFilesEditor.get(), { 16, 16, 768, 201 } },
        { panel->statusLabel.get(), { 272, 221, 371, 32 } },
        { panel->clearInputButton.get(), { 659, 225, 120, 24 } },
        { panel->sampleRateBox.get(), { 104, 560, 104, 24 } },
        { panel->bitDepthBox.get(), { 336, 560, 72, 24 } },
        { panel->sampleRateLabel.get(), { 16, 560, 88, 24 } },
        { panel->bitDepthLabel.get(), { 264, 560, 72, 24 } },
        { panel->channelBox.get(), { 528, 560, 88, 24 } },
        { panel->channelLabel.get(), { 472, 560, 56, 24 } },
        { panel->addFileButton.get(), { 16, 225, 120, 24 } },
        { panel->addFolderButton.get(), { 144, 225, 120, 24 } },
        { &panel->outputFolderRow->getLabel(), { 16, 528, 104, 24 } },
        { &panel->outputFolderRow->getBox(), { 120, 528, 496, 24 } },
        { &panel->outputFolderRow->getOpenButton(), { 624, 528, 160, 24 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The fifteen widgets are the panel's first children, in creation order.
    EXPECT_EQ (panel->getChildComponent (0), panel->bitUnitLabel.get());
    EXPECT_EQ (panel->getChildComponent (13), panel->addFileButton.get());
    EXPECT_EQ (panel->getChildComponent (14), panel->addFolderButton.get());
}

TEST_F (PanelTest, SmallSizesClampToZeroAndKeepFixedPositions)
{
    panel->setSize (200, 100);

    EXPECT_EQ (panel->outputLogEditor->getBounds(), juce::Rectangle<int> (16, 253, 168, 0));
    EXPECT_EQ (panel->statusLabel->getBounds(), juce::Rectangle<int> (272, 221, 0, 32));
    EXPECT_EQ (panel->startButton->getBounds(), juce::Rectangle<int> (40, 60, 144, 24));
    EXPECT_EQ (panel->sampleRateLabel->getBounds(), juce::Rectangle<int> (16, 60, 88, 24));

    panel->setSize (1200, 900);
    EXPECT_EQ (panel->outputLogEditor->getBounds(), juce::Rectangle<int> (16, 253, 1168, 559));
    EXPECT_EQ (panel->outputFolderRow->getBox().getBounds(), juce::Rectangle<int> (120, 828, 896, 24));
    EXPECT_EQ (panel->clearInputButton->getBounds(), juce::Rectangle<int> (1059, 225, 120, 24));
}

TEST_F (PanelTest, SelectorsAreFilledFromTheListWithDefaults)
{
    auto& rates = *panel->sampleRateBox;
    ASSERT_EQ (rates.getNumItems(), 13);
    EXPECT_EQ (rates.getItemText (0), "192000");
    EXPECT_EQ (rates.getItemText (12), "6000");
    EXPECT_EQ (rates.getItemId (0), 1);
    EXPECT_EQ (rates.getItemId (12), 13);
    EXPECT_EQ (rates.getText(), "44100");

    auto& bits = *panel->bitDepthBox;
    ASSERT_EQ (bits.getNumItems(), 3);
    EXPECT_EQ (bits.getItemText (0), "8");
    EXPECT_EQ (bits.getText(), "16");

    auto& channels = *panel->channelBox;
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

    const Case cases[] = {
        { panel->sampleRateBox.get(), "samplerate", 44100, 0, 192000 },
        { panel->sampleRateBox.get(), "samplerate", 44100, 12, 6000 },
        { panel->bitDepthBox.get(), "bit", 16, 0, 8 },
        { panel->bitDepthBox.get(), "bit", 16, 2, 24 },
        { panel->channelBox.get(), "channel", 1, 1, 2 },
        { panel->sampleRateBox.get(), "samplerate", 44100, -1, 44100 },
        { panel->bitDepthBox.get(), "bit", 16, -1, 16 },
        { panel->channelBox.get(), "channel", 1, -1, 1 },
    };

    for (const auto& c : cases)
    {
        if (c.index < 0)
            c.box->setSelectedId (0, juce::dontSendNotification);
        else
            c.box->setSelectedItemIndex (c.index, juce::dontSendNotification);

        EXPECT_EQ (panel->selectedParameterValue (*c.box, c.group, c.fallback), c.expected) << c.group << " " << c.index;
    }
}

TEST_F (PanelTest, WidgetsHaveTheirTextsAndSettings)
{
    EXPECT_EQ (panel->startButton->getButtonText(), "Start");
    EXPECT_EQ (panel->addFileButton->getButtonText(), "Add an audio file");
    EXPECT_EQ (panel->addFolderButton->getButtonText(), "Add a folder");
    EXPECT_EQ (panel->clearInputButton->getButtonText(), "Clear Input Files");
    EXPECT_EQ (panel->sampleRateLabel->getText(), "Sample Rate:");
    EXPECT_EQ (panel->hzUnitLabel->getText(), "Hz");
    EXPECT_EQ (panel->startButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff5bc4fd));
    // The log takes no typing.
    EXPECT_FALSE (panel->outputLogEditor->keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (panel->outputLogEditor->getText(), "");
    EXPECT_FALSE (panel->inputFilesEditor->isReadOnly());
    EXPECT_TRUE (panel->inputFilesEditor->getReturnKeyStartsNewLine());
    EXPECT_EQ (panel->sampleRateLabel->getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (panel->statusLabel->getJustificationType(), juce::Justification::centredLeft);

    juce::Image image (juce::Image::ARGB, 800, 600, true);
    juce::Graphics g (image);
    panel->paint (g);
    EXPECT_EQ (image.getPixelAt (400, 300), juce::Colour (0xffc6c6c6));
}
