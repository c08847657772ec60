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

    for (auto* child : panel.getChildren())
        if (child != ui (panel).progressBar.get())
            widgets.push_back (child);

    for (auto* widget : widgets)
    {
        const auto bounds = widget->getBounds();

        if (bounds.isEmpty())
            return "empty: " + widget->getName() + " " + bounds.toString();

        if (! area.contains (bounds))
            return "outside: " + widget->getName() + " " + bounds.toString();
    }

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
        EXPECT_LT (ui (*localPanel).outputLogEditor->getHeight(), 48);

        // The default size holds too.
        localPanel->setSize (800, 600);
        EXPECT_EQ (findLayoutFault (*localPanel), "");
    }
}

TEST_F (PanelTest, EmptyInputListShowsTheTranslatedDropHint)
{
    EXPECT_EQ (ui (*panel).inputFilesEditor->getTextToShowWhenEmpty(), "you can drag audio file to here");

    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 (EmbeddedData::languageTW_txt), false));
    MainContentComponent chinese;
    EXPECT_EQ (ui (chinese).inputFilesEditor->getTextToShowWhenEmpty(), TRANS ("you can drag audio file to here"));
    EXPECT_NE (ui (chinese).inputFilesEditor->getTextToShowWhenEmpty(), "you can drag audio file to here");
}

TEST (PanelTimeLeft, FormatsWholeSecondsRoundedUp)
{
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
