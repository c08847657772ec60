/*
 * Creates labels, buttons and combo boxes with one fixed look, adds each to the parent and returns
 * a reference to it. The caller's unique_ptr owns the widget, since a JUCE parent does not delete
 * its children, and bounds and listeners are left to the caller.
 */
#include "FormWidgets.h"

juce::Label& FormWidgets::makeLabel (juce::Component& parent, std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification)
{
    // A widget the pointer already holds is destroyed here and leaves its parent as it dies, so a
    // second call replaces it.
    label = std::make_unique<juce::Label> ("new label", text);
    parent.addAndMakeVisible (label.get());
    label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return *label;
}

juce::TextButton& FormWidgets::makeButton (juce::Component& parent, std::unique_ptr<juce::TextButton>& button, const juce::String& text)
{
    button = std::make_unique<juce::TextButton> ("new button");
    parent.addAndMakeVisible (button.get());
    button->setButtonText (text);
    return *button;
}

juce::ComboBox& FormWidgets::makeSelector (juce::Component& parent, std::unique_ptr<juce::ComboBox>& box)
{
    box = std::make_unique<juce::ComboBox> ("new combo box");
    parent.addAndMakeVisible (box.get());
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centredLeft);
    box->setTextWhenNothingSelected ({});
    box->setTextWhenNoChoicesAvailable ({});
    return *box;
}
