/*
 * Builds the panel under each of three embedded language tables and measures the result: no widget
 * may be empty, cut off or covered at the minimum size, and no label or button text may be wider
 * than its room at 800 by 600. The current translations are process-wide in JUCE, so a table is
 * installed first and the panel is constructed after it. Two smaller tests check the hint in the
 * empty input list and the rounding of the time left.
 */
#include "FontResolver.h"
#include "PanelTestSupport.h"

namespace
{
/** What is wrong with the layout at the panel's current size, or nothing:
    a widget cut off by the panel's edge, squashed to nothing, or covering
    another. The progress bar lies over the status row by design. */
juce::String findLayoutFault (MainContentComponent& panel)
{
    const auto area = panel.getLocalBounds();
    std::vector<juce::Component*> widgets;

    // The bar is left out of the list itself, so the checks for empty and outside bounds skip it
    // as well.
    for (auto* child : panel.getChildren())
        if (child != ui (panel).progressBar.get())
            widgets.push_back (child);

    for (auto* widget : widgets)
    {
        const auto bounds = widget->getBounds();

        // This has to be asked separately: an empty rectangle intersects nothing, so a squashed
        // widget would pass the overlap check.
        if (bounds.isEmpty())
            return "empty: " + widget->getName() + " " + bounds.toString();

        if (! area.contains (bounds))
            return "outside: " + widget->getName() + " " + bounds.toString();
    }

    // Each pair is compared once. Widgets that only share an edge do not intersect: one spanning x
    // 0 to 100 may touch one starting at 100.
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j)
            if (widgets[i]->getBounds().intersects (widgets[j]->getBounds()))
                return "overlap: " + widgets[i]->getBounds().toString() + " and " + widgets[j]->getBounds().toString();

    return {};
}
} // namespace

TEST_F (PanelTest, MinimumSizeKeepsEveryWidgetWholeInEachLanguage)
{
    for (const auto* table : { EmbeddedData::languageEN_txt, EmbeddedData::languageCN_txt, EmbeddedData::languageTW_txt })
    {
        // JUCE takes ownership of the new table and deletes the one before it, so nothing here
        // frees it.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (table), false));
        auto localPanel = std::make_unique<MainContentComponent>();
        SCOPED_TRACE (ui (*localPanel).startButton->getButtonText());

        localPanel->setSize (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight);
        EXPECT_EQ (findLayoutFault (*localPanel), "");
        EXPECT_GE (ui (*localPanel).outputLogEditor->getHeight(), 48);

        // It is the smallest: one pixel less either way breaks it.
        localPanel->setSize (MainContentComponent::minimumWidth - 1, MainContentComponent::minimumHeight);
        EXPECT_NE (findLayoutFault (*localPanel), "");

        localPanel->setSize (MainContentComponent::minimumWidth, MainContentComponent::minimumHeight - 1);
        // The log gives up the missing pixel of height, so the limit shows in its height of 48 and
        // not as a layout fault.
        EXPECT_LT (ui (*localPanel).outputLogEditor->getHeight(), 48);

        // The default size holds too.
        localPanel->setSize (800, 600);
        EXPECT_EQ (findLayoutFault (*localPanel), "");
    }
}

TEST_F (PanelTest, EveryLabelAndButtonTextFitsOnOneLineInEachLanguage)
{
    // A text too long for its widget is squeezed or broken in two: each
    // must fit whole, at its font's own width, at the default size, in the
    // face the program draws with.
    const std::pair<const char*, const char*> languages[] = {
        { EmbeddedData::languageEN_txt, "en" },
        { EmbeddedData::languageCN_txt, "zh-CN" },
        { EmbeddedData::languageTW_txt, "zh-TW" },
    };

    for (const auto& [table, tag] : languages)
    {
#if JUCE_WINDOWS
        lookAndFeel.setDefaultSansSerifTypefaceName (FontResolver::findInstalledFace ("SimSun", tag));
#else
        auto face = FontResolver::resolve ("SimSun", tag);
        // Stops the test, since a null face would bring back the default font and every width
        // after it would be measured in the wrong one.
        ASSERT_NE (face, nullptr) << "install a CJK font (fonts-wqy-microhei)";
        lookAndFeel.setDefaultSansSerifTypeface (face);
#endif
        // Fonts already looked up keep their typeface in the cache; without this the widths could
        // still be those of the previous language's face.
        juce::Typeface::clearTypefaceCache();

        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (table), false));
        MainContentComponent localPanel;
        localPanel.setSize (800, 600);
        SCOPED_TRACE (ui (localPanel).startButton->getButtonText());

        for (auto* child : localPanel.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
            {
                const auto room = label->getWidth() - label->getBorderSize().getLeftAndRight();
                EXPECT_LE (label->getFont().getStringWidthFloat (label->getText()), (float) room) << label->getText();
            }

            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                // The indents of JUCE's drawButtonText.
                const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
                const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
                // For a button 100 wide and 28 high with a 16 high font: the font gives 10, the
                // size gives 2 + 28 / 4 = 9, so the indent is 9 and the text has 82 pixels.
                const auto indent = juce::jmin (fontHeight, 2 + juce::jmin (button->getHeight(), button->getWidth()) / 2 / 2);
                EXPECT_LE (font.getStringWidthFloat (button->getButtonText()), (float) (button->getWidth() - 2 * indent)) << button->getButtonText();
            }
        }
    }

    lookAndFeel.setDefaultSansSerifTypeface (nullptr);
    juce::Typeface::clearTypefaceCache();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST_F (PanelTest, EmptyInputListShowsTheTranslatedDropHint)
{
    EXPECT_EQ (ui (*panel).inputFilesEditor->getTextToShowWhenEmpty(), "Drop audio files or folders here, or type paths, one per line");

    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (EmbeddedData::languageTW_txt), false));
    MainContentComponent chinese;
    EXPECT_EQ (ui (chinese).inputFilesEditor->getTextToShowWhenEmpty(), juce::String (juce::CharPointer_UTF8 ("把音訊檔案或資料夾拖放到這裡，或輸入路徑，每行一個")));
}

TEST (PanelTimeLeft, FormatsWholeSecondsRoundedUp)
{
    // Fractions go up, so 61.5 becomes 62 seconds, "1:02". Hours appear from 3600 on, with the
    // minutes then padded to two digits, and a negative time reads as zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0:00" },
        { 0.2, "0:01" },
        { 59.0, "0:59" },
        { 61.5, "1:02" },
        { 3599.0, "59:59" },
        { 3600.0, "1:00:00" },
        { 10 * 3600.0 + 62, "10:01:02" },
        { -4.0, "0:00" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (BatchSession::formatTimeLeft (seconds), text) << seconds;
}
