/*
 * Fills the three combo boxes of the form's bottom row from the parameter list and carries their
 * choices to and from the settings. A small table ties each box to its list group and setting, and
 * boxOf turns a table row into the box itself. The constructor must run first, since the other
 * methods use the widgets it makes; applySettings then replaces the list's defaults with
 * remembered values.
 */
#include "TargetSelectors.h"

#include "FormWidgets.h"
#include "SettingKeys.h"

namespace
{
/** The three selectors: the parameter list's group each shows, whether its
    texts are translated, and the setting that remembers its value. */
struct Selector
{
    const char* groupKey;
    bool translated;
    const char* settingKey;
};

// The order is tied to boxOf: row 0 is the sample rate, row 1 the bit depth, row 2 the channels.
// Move a row here and boxOf must change with it.
const Selector selectors[] = {
    { "samplerate", false, SettingKeys::sampleRate },
    { "bit", false, SettingKeys::bitDepth },
    { "channel", true, SettingKeys::channels },
};
} // namespace

// The list is kept by reference, so it must outlive this object.
TargetSelectors::TargetSelectors (juce::Component& panel, const ParameterList& parameters)
    : parameterList (parameters)
{
    using namespace FormWidgets;
    makeLabel (panel, bitUnitLabel, TRANS ("bit"), juce::Justification::centredLeft);
    makeLabel (panel, hzUnitLabel, TRANS ("Hz"), juce::Justification::centredLeft);
    makeSelector (panel, sampleRateBox);
    makeSelector (panel, bitDepthBox);
    makeLabel (panel, sampleRateLabel, TRANS ("Sample rate:"), juce::Justification::centredRight);
    makeLabel (panel, bitDepthLabel, TRANS ("Bit depth:"), juce::Justification::centredRight);
    makeSelector (panel, channelBox);
    makeLabel (panel, channelLabel, TRANS ("Channels:"), juce::Justification::centredRight);

    for (int s = 0; s < (int) std::size (selectors); ++s)
    {
        const auto& selector = selectors[s];
        auto& box = boxOf (s);
        const auto texts = parameterList.getTexts (selector.groupKey);

        for (int i = 0; i < texts.size(); ++i)
        {
            const auto itemText = selector.translated ? TRANS (texts[i]) : texts[i];

            // Item ids start at 1 because a JUCE combo box uses id 0 for "nothing selected".
            if (itemText.isNotEmpty())
                box.addItem (itemText, i + 1);
        }

        box.setSelectedItemIndex (parameterList.getDefaultIndex (selector.groupKey), juce::sendNotificationAsync);
    }
}

juce::ComboBox& TargetSelectors::boxOf (int index) const
{
    return index == 0 ? *sampleRateBox : (index == 1 ? *bitDepthBox : *channelBox);
}

void TargetSelectors::layOut (int h)
{
    // The row hangs from the panel's bottom edge: for h = 357 it starts at y = 317. Across, each
    // box begins where its label ends and its unit follows directly, as with 16 to 104, 104 to 208
    // and 208 to 236 for the sample rate.
    bitUnitLabel->setBounds (408, h - 40, 32, 24);
    hzUnitLabel->setBounds (208, h - 40, 28, 24);
    sampleRateBox->setBounds (104, h - 40, 104, 24);
    bitDepthBox->setBounds (336, h - 40, 72, 24);
    sampleRateLabel->setBounds (16, h - 40, 88, 24);
    // The labels reach left into the gap after the unit before them, so
    // that a longer text keeps its full width.
    bitDepthLabel->setBounds (248, h - 40, 88, 24);
    channelBox->setBounds (528, h - 40, 88, 24);
    channelLabel->setBounds (448, h - 40, 80, 24);
}

int TargetSelectors::selectedValue (juce::ComboBox& box, const char* groupKey, int fallback) const
{
    return parameterList.getValue (groupKey, box.getSelectedItemIndex(), fallback);
}

void TargetSelectors::applySettings (const SettingsFile& settings)
{
    for (int i = 0; i < (int) std::size (selectors); ++i)
    {
        const auto& selector = selectors[i];
        // Kept by value: a value the list no longer has leaves the default.
        constexpr auto none = std::numeric_limits<int>::min();
        const auto value = settings.getInt (selector.settingKey, none, none, std::numeric_limits<int>::max());
        // The value is remembered, not the row, so a choice survives a reordered list. indexOf
        // gives -1 for a value that is gone.
        const auto index = value != none ? parameterList.getValues (selector.groupKey).indexOf (value) : -1;
        auto& box = boxOf (i);

        if (index >= 0 && index < box.getNumItems())
            box.setSelectedItemIndex (index, juce::dontSendNotification);
    }
}

void TargetSelectors::collectSettings (SettingsFile& settings) const
{
    // A box with nothing chosen has index -1 and leaves its setting untouched.
    for (int i = 0; i < (int) std::size (selectors); ++i)
        if (boxOf (i).getSelectedItemIndex() >= 0)
            settings.setInt (selectors[i].settingKey, selectedValue (boxOf (i), selectors[i].groupKey, 0));
}
