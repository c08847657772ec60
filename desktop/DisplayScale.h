#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The interface scale on an X11 desktop where JUCE finds none of its own.

    Desktops tell older toolkits the scale in two ways: the X resource
    Xft.dpi (192 means twice the 96 of an unscaled screen) and the GTK
    variable GDK_SCALE. The rules are pure functions so that they can be
    tested without a display; applyToDesktop reads the session's values. */
struct DisplayScale
{
    /** The scale the last Xft.dpi entry of a resource database asks for
        (the text of the root window's RESOURCE_MANAGER property), rounded
        to a quarter; nothing when there is no such entry or its value is
        not a plausible resolution. */
    static std::optional<double> fromResources (const juce::String& resources);

    /** The scale a GDK_SCALE value asks for: GTK scales by whole numbers
        only, so anything else is nothing. */
    static std::optional<double> fromGdkScale (const juce::String& value);

    /** The global scale factor to apply when JUCE found `platformScale` for
        the primary display: 1 (no change) when JUCE scales already;
        otherwise Xft.dpi when it asks for enlargement, else GDK_SCALE. Many
        desktops set Xft.dpi to a plain 96, which must not hide a GDK_SCALE
        given on top, and nothing is ever shrunk below its design size. */
    static double choose (double platformScale, const juce::String& resources, const juce::String& gdkScale);

    /** Applies `choose` for this session to juce::Desktop's global scale
        factor. Call on the message thread before the first window opens;
        does nothing but on Linux. */
    static void applyToDesktop();
};
