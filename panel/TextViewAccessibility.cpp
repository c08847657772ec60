/*
 * Lets JUCE's accessibility code read and edit a view's text through the callbacks the view
 * supplies. The handler owns a TextInterface, which holds the callbacks and forwards each question
 * to them. On the way it clips ranges to the text and converts between the view's coordinates and
 * the screen's.
 */
#include "TextViewAccessibility.h"

namespace
{
class TextInterface : public juce::AccessibilityTextInterface
{
public:
    TextInterface (juce::Component& viewIn, TextViewAccessibility::Text textIn)
        : view (viewIn), text (std::move (textIn))
    {
    }

    bool isDisplayingProtectedText() const override { return false; }
    // An empty setText alone makes the text read-only; isReadOnly is then not called.
    bool isReadOnly() const override { return text.setText == nullptr || text.isReadOnly(); }
    int getTotalNumCharacters() const override { return text.getTotalNumCharacters(); }
    juce::Range<int> getSelection() const override { return text.getSelection(); }
    void setSelection (juce::Range<int> range) override { text.setSelection (clip (range)); }
    int getTextInsertionOffset() const override { return text.getCaret(); }
    juce::String getText (juce::Range<int> range) const override { return text.getText (clip (range)); }

    void setText (const juce::String& newText) override
    {
        // Also keeps an empty setText from being called, which would throw.
        if (! isReadOnly())
            text.setText (newText);
    }

    juce::RectangleList<int> getTextBounds (juce::Range<int> range) const override
    {
        juce::RectangleList<int> onScreen;
        for (const auto& r : text.getTextBounds (clip (range)))
            onScreen.add (view.localAreaToGlobal (r));
        return onScreen;
    }

    // A null source component means the point is in screen coordinates.
    int getOffsetAtPoint (juce::Point<int> point) const override { return text.getOffsetAt (view.getLocalPoint (nullptr, point)); }

private:
    juce::Range<int> clip (juce::Range<int> range) const
    {
        // With 10 characters, a request for 5 to 20 becomes 5 to 10.
        return range.getIntersectionWith ({ 0, text.getTotalNumCharacters() });
    }

    juce::Component& view;
    TextViewAccessibility::Text text;
};
} // namespace

TextViewAccessibility::TextViewAccessibility (juce::Component& view, juce::AccessibilityRole role, Text text)
    : juce::AccessibilityHandler (view, role, {}, { std::make_unique<TextInterface> (view, std::move (text)) })
{
}
