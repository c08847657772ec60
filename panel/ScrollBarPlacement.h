#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows or hides a view's two scroll bars and lays them along the bottom
    and right of `bounds`, the horizontal one stopping short of the
    vertical one. For the views that draw only the lines in view. */
inline void placeScrollBars (juce::ScrollBar& horizontal, juce::ScrollBar& vertical, juce::Rectangle<int> bounds, int thickness, bool showHorizontal, bool showVertical)
{
    horizontal.setVisible (showHorizontal);
    vertical.setVisible (showVertical);

    if (showHorizontal)
        horizontal.setBounds (bounds.removeFromBottom (thickness).withTrimmedRight (showVertical ? thickness : 0));

    if (showVertical)
        vertical.setBounds (bounds.removeFromRight (thickness));
}
