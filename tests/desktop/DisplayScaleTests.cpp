#include "DisplayScale.h"

#include <gtest/gtest.h>

TEST (DisplayScale, XftDpiInResourceDatabases)
{
    struct Case
    {
        const char* resources;
        std::optional<double> expected;
    };

    const Case cases[] = {
        { "Xft.dpi:\t192\n", 2.0 },
        { "Xft.dpi:\t96\n", 1.0 },
        { "Xft.dpi:\t144\n", 1.5 },
        { "Xft.dpi: 120", 1.25 },
        { "  Xft.dpi  :  288.0  \n", 3.0 },
        // Quarter steps: a nearly plain screen is a plain one.
        { "Xft.dpi:\t100\n", 1.0 },
        { "Xft.dpi:\t110\n", 1.25 },
        // Among other resources, as xrdb leaves them.
        { "*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0 },
        { "Xcursor.size:\t48\r\nXft.dpi:\t192\r\n", 2.0 },
        // The last entry wins, as in a merged database.
        { "Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0 },
        { "Xft.dpi:\t192\nXft.dpi:\tbig\n", std::nullopt },
        // Other resources with "dpi" in them are not it.
        { "Xft.dpix:\t192\n", std::nullopt },
        { "*dpi:\t192\n", std::nullopt },
        { "Xft.dpi192\n", std::nullopt },
        { "Xft.dpi:\t\n", std::nullopt },
        { "Xft.dpi:\t-192\n", std::nullopt },
        { "Xft.dpi:\t1.9.2\n", std::nullopt },
        { "Xft.dpi:\t0\n", std::nullopt },
        { "Xft.dpi:\t100000\n", std::nullopt },
        // Reported as it is; choose decides not to shrink.
        { "Xft.dpi:\t72\n", 0.75 },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DisplayScale::fromResources (c.resources), c.expected) << juce::String (c.resources).quoted();
}

TEST (DisplayScale, GdkScaleValues)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "2", 2.0 },
        { "1", 1.0 },
        { " 3 ", 3.0 },
        { "8", 8.0 },
        { "9", std::nullopt },
        { "0", std::nullopt },
        { "-2", std::nullopt },
        { "1.5", std::nullopt },
        { "2x", std::nullopt },
        { "two", std::nullopt },
        { "99999999999", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (DisplayScale::fromGdkScale (value), expected) << juce::String (value).quoted();
}

TEST (DisplayScale, PrecedenceOfTheSources)
{
    struct Case
    {
        double platformScale;
        const char* resources;
        const char* gdkScale;
        double expected;
    };

    const Case cases[] = {
        { 1.0, "Xft.dpi:\t192\n", "", 2.0 },
        { 1.0, "", "2", 2.0 },
        { 1.0, "Xft.dpi:\t144\n", "3", 1.5 },
        // A plain 96 is what many desktops set without meaning anything.
        { 1.0, "Xft.dpi:\t96\n", "2", 2.0 },
        { 1.0, "Xft.dpi:\t72\n", "", 1.0 },
        { 1.0, "Xft.dpi:\t72\n", "2", 2.0 },
        { 1.0, "Xft.dpi:\tbig\n", "2", 2.0 },
        { 1.0, "", "", 1.0 },
        { 1.0, "", "abc", 1.0 },
        // JUCE scales already: nothing is added on top.
        { 2.0, "Xft.dpi:\t192\n", "2", 1.0 },
        { 1.5, "", "2", 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DisplayScale::choose (c.platformScale, c.resources, c.gdkScale), c.expected)
            << c.platformScale << " " << juce::String (c.resources).quoted() << " " << juce::String (c.gdkScale).quoted();
}
