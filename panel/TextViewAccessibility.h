#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What a screen reader is told of a hand-drawn text view (the input list,
    the log): its text, selection and caret, through JUCE's text interface,
    as a TextEditor tells them. Places are characters, as in the views;
    bounds and points are the view's own and turned to the screen's here. */
class TextViewAccessibility : public juce::AccessibilityHandler
{
public:
    /** The view's answers. */
    struct Text
    {
        std::function<bool()> isReadOnly;
        std::function<int()> getTotalNumCharacters;
        std::function<juce::Range<int>()> getSelection;
        std::function<void (juce::Range<int>)> setSelection;
        std::function<int()> getCaret;
        std::function<juce::String (juce::Range<int>)> getText;
        /** Empty where the text cannot be replaced. */
        std::function<void (const juce::String&)> setText;
        std::function<juce::RectangleList<int> (juce::Range<int>)> getTextBounds;
        std::function<int (juce::Point<int>)> getOffsetAt;
    };

    TextViewAccessibility (juce::Component& view, juce::AccessibilityRole role, Text text);
};
