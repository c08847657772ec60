/*
 * Paints JUCE's stock buttons and combo boxes first, then strokes a ring over the one that holds
 * the keyboard focus, while text boxes take the ring's colour through a colour id and outline
 * themselves.
 */
#include "PanelLookAndFeel.h"

const juce::Colour PanelLookAndFeel::focusRingColour (0xff1f5fbf);

PanelLookAndFeel::PanelLookAndFeel()
    : LookAndFeel_V4 (getLightColourScheme())
{
    // Text boxes (and the log, which borrows their colours) draw their own.
    setColour (juce::TextEditor::focusedOutlineColourId, focusRingColour);
}

void PanelLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // The 2-pixel stroke is centred on its path, so insetting by 1 keeps its outer edge on the
    // widget's bounds instead of being clipped.
    g.setColour (focusRingColour);
    g.drawRoundedRectangle (bounds.reduced (1.0f), 3.0f, 2.0f);
}

void PanelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isMouseOverButton, bool isButtonDown)
{
    LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, isMouseOverButton, isButtonDown);

    if (button.hasKeyboardFocus (false))
        drawFocusRing (g, button.getLocalBounds().toFloat());
}

void PanelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);

    // True also counts a focused child, such as the text editor inside an editable box.
    if (box.hasKeyboardFocus (true))
        drawFocusRing (g, juce::Rectangle<int> (width, height).toFloat());
}
