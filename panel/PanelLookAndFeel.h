#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's look: JUCE's light scheme, with a ring on whichever widget
    has the keyboard focus. JUCE marks focus on text boxes only, faintly, so
    Tab would otherwise move an invisible cursor. */
class PanelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PanelLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isMouseOverButton, bool isButtonDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    /** Dark enough to stand out from the grey panel and the Start button. */
    static const juce::Colour focusRingColour;

private:
    static void drawFocusRing (juce::Graphics&, juce::Rectangle<float> bounds);
};
