#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The form's widgets as it makes them all alike, each added to `parent`. */
namespace FormWidgets
{
juce::Label& makeLabel (juce::Component& parent, std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification);
juce::TextButton& makeButton (juce::Component& parent, std::unique_ptr<juce::TextButton>& button, const juce::String& text);
juce::ComboBox& makeSelector (juce::Component& parent, std::unique_ptr<juce::ComboBox>& box);
} // namespace FormWidgets
