#pragma once

/** The names of the settings in the settings file (SettingsFile), one line
    each. A name, once released, keeps its meaning: a program of another
    version reads the same file. */
namespace SettingKeys
{
// The selectors, by value (Hz, bits, channels), not by position in the list.
inline constexpr const char* sampleRate = "sampleRate";
inline constexpr const char* bitDepth = "bitDepth";
inline constexpr const char* channels = "channels";

// The folder the Add dialog opens in.
inline constexpr const char* addFolder = "addFolder";

// Where outputs go: 1 next to each input, 0 into outputFolder (the folder
// last chosen, kept either way).
inline constexpr const char* outputNextToInput = "outputNextToInput";
inline constexpr const char* outputFolder = "outputFolder";

// The window's place and size (its content area, in JUCE's logical pixels).
inline constexpr const char* windowX = "windowX";
inline constexpr const char* windowY = "windowY";
inline constexpr const char* windowWidth = "windowWidth";
inline constexpr const char* windowHeight = "windowHeight";
} // namespace SettingKeys
