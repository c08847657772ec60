#include "AppLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** The bounds of the pixels that differ from the box's background, inside
    its outline. */
juce::Rectangle<int> drawnBounds (const juce::Image& image, juce::Colour background, int border)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = border; y < image.getHeight() - border; ++y)
        for (int x = border; x < image.getWidth() - border; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto difference = std::abs (pixel.getRed() - background.getRed()) + std::abs (pixel.getGreen() - background.getGreen()) + std::abs (pixel.getBlue() - background.getBlue());

            if (difference > 24)
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
        }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}
} // namespace

TEST (AppLookAndFeel, AMessageBoxIconIsDrawnWholeInsideTheBox)
{
    AppLookAndFeel lookAndFeel;
    constexpr int border = 4;

    // The small box of a short question, and a tall one.
    for (const auto& size : { juce::Point<int> (420, 150), juce::Point<int> (500, 400) })
        for (const auto type : { juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon })
        {
            SCOPED_TRACE (juce::String (size.x) + "x" + juce::String (size.y) + ", icon " + juce::String ((int) type));
            juce::AlertWindow alert ("Stop the conversion and quit?", {}, type);
            alert.setLookAndFeel (&lookAndFeel);
            alert.setSize (size.x, size.y);

            // No text: all that is drawn inside the outline is the icon.
            juce::TextLayout noText;
            juce::Image image (juce::Image::ARGB, size.x, size.y, true);
            {
                juce::Graphics g (image);
                lookAndFeel.drawAlertBox (g, alert, alert.getLocalBounds(), noText);
            }

            const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
            const auto icon = drawnBounds (image, background, border);

            ASSERT_FALSE (icon.isEmpty());
            EXPECT_GT (icon.getX(), border);
            EXPECT_GT (icon.getY(), border);
            EXPECT_LT (icon.getRight(), AppLookAndFeel::iconColumnWidth);
            EXPECT_LT (icon.getBottom(), size.y - border);
            // Whole, not cut by an edge: as wide as it is high.
            EXPECT_NEAR (icon.getWidth(), icon.getHeight(), 2);
            EXPECT_GE (icon.getWidth(), 40);
            alert.setLookAndFeel (nullptr);
        }
}
