#include "AppLookAndFeel.h"

AppLookAndFeel::AppLookAndFeel()
    : juce::LookAndFeel_V4 (getLightColourScheme())
{
}

juce::Rectangle<float> AppLookAndFeel::iconArea (juce::Rectangle<int> bounds)
{
    constexpr float margin = 14.0f;
    const auto size = juce::jmin ((float) iconColumnWidth - 2.0f * margin, (float) bounds.getHeight() - (float) textTop - margin);
    return { (float) bounds.getX() + margin, (float) textTop - 2.0f, juce::jmax (0.0f, size), juce::jmax (0.0f, size) };
}

void AppLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    constexpr auto cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto textLeft = bounds.getX();
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const auto area = iconArea (bounds);
        juce::Path icon;
        juce::Colour colour;
        char character = '?';

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (area);
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
        }

        // The sign is cut out of the shape, as JUCE draws it.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (area.getHeight() * 0.8f, juce::Font::bold),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              area.getX(),
                              area.getY(),
                              area.getWidth(),
                              area.getHeight(),
                              juce::Justification::centred,
                              false);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);

        textLeft += iconColumnWidth;
    }

    // Where JUCE placed the text when it sized the box.
    const juce::Rectangle<int> textBounds (textLeft, textTop, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textBounds.toFloat());
}
