/*
 * Works out one global scale factor from three sources and sets it on the desktop. applyToDesktop
 * gathers the platform's scale, the X resources and GDK_SCALE and passes them to choose, which
 * asks the two parsers in turn and falls back to 1. Both parsers return nothing for text they
 * cannot accept, so a bad value only passes the decision on.
 */
#include "DisplayScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include "LinuxDesktop.h"
#endif

#include <cmath>

namespace
{
// Beyond this a value is a typing error, not a screen.
constexpr double largestScale = 8.0;

bool isWholeNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

bool isDecimalNumber (const juce::String& text)
{
    // With no point both searches give -1 and agree, so "96" passes; "1.2.3", signs and exponents
    // do not.
    return text.isNotEmpty()
           && text.containsOnly ("0123456789.")
           && text.indexOfChar ('.') == text.lastIndexOfChar ('.')
           && text != ".";
}
} // namespace

std::optional<double> DisplayScale::fromResources (const juce::String& resources)
{
    std::optional<double> scale;

    // One resource per line, "name:<whitespace>value". Later lines override
    // earlier ones, as when a database is merged.
    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto colon = line.indexOfChar (':');
        if (colon < 0 || line.substring (0, colon).trim() != "Xft.dpi")
            continue;

        const auto value = line.substring (colon + 1).trim();
        if (! isDecimalNumber (value))
        {
            // An unusable later entry also cancels an earlier good one.
            scale.reset();
            continue;
        }

        // 120 gives 1.25 * 4 = 5 quarters, so 1.25; 100 gives 4.17, rounded to 4, so 1.0.
        const auto quarters = std::round (value.getDoubleValue() / 96.0 * 4.0);
        if (quarters < 1.0 || quarters > largestScale * 4.0)
            scale.reset();
        else
            scale = quarters / 4.0;
    }

    return scale;
}

std::optional<double> DisplayScale::fromGdkScale (const juce::String& value)
{
    const auto text = value.trim();
    // Three digits at most, so the conversion to int cannot overflow.
    if (! isWholeNumber (text) || text.length() > 3)
        return {};

    const auto scale = text.getIntValue();
    if (scale < 1 || scale > (int) largestScale)
        return {};

    return (double) scale;
}

double DisplayScale::choose (double platformScale, const juce::String& resources, const juce::String& gdkScale)
{
    if (std::abs (platformScale - 1.0) > 0.01)
        return 1.0;

    if (const auto fromDpi = fromResources (resources); fromDpi.has_value() && *fromDpi > 1.0)
        return *fromDpi;

    if (const auto fromGdk = fromGdkScale (gdkScale); fromGdk.has_value())
        return *fromGdk;

    return 1.0;
}

void DisplayScale::applyToDesktop()
{
#if JUCE_LINUX
    auto& desktop = juce::Desktop::getInstance();
    const auto* primary = desktop.getDisplays().getPrimaryDisplay();
    if (primary == nullptr)
        return;

    // The display's scale includes the global factor; JUCE's own part is
    // what is left without it.
    const auto platformScale = primary->scale / (double) desktop.getGlobalScaleFactor();
    const auto scale = choose (platformScale,
                               LinuxDesktop::readResources(),
                               juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {}));

    // The exact comparison holds: choose returns 1.0 itself, a whole number or a quarter step,
    // which a double stores exactly.
    if (scale != 1.0)
        desktop.setGlobalScaleFactor ((float) scale);
#endif
}
