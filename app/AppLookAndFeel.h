#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look: JUCE's light scheme, with a message box's icon
    drawn whole beside its text (JUCE's own lets it run off the box's top
    left corner). */
class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AppLookAndFeel();

    void drawAlertBox (juce::Graphics& g,
                       juce::AlertWindow& alert,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    /** Where the icon goes in a box of these bounds: inside the column
        JUCE leaves the icon left of the text, level with the text's top. */
    static juce::Rectangle<float> iconArea (juce::Rectangle<int> bounds);

    /** JUCE lays the text out this far right of a box's edge when it has an icon. */
    static constexpr int iconColumnWidth = 80;
    /** and this far below its top. */
    static constexpr int textTop = 30;
};
