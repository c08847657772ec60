#pragma once

#include "ParameterList.h"
#include "SettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The form's bottom row of choices: the sample rate, the bit depth and
    the channels of the outputs, with their labels and units, their items
    from the parameter list and their remembered values.

    Its widgets are the panel's children (the panel lays them out through
    layOut); they are only read when a batch starts. Message thread only. */
class TargetSelectors
{
public:
    TargetSelectors (juce::Component& panel, const ParameterList& parameterList);

    /** Places the row for a panel of height `h`. */
    void layOut (int h);

    /** The list's value for the box's chosen item, or `fallback`. */
    int selectedValue (juce::ComboBox& box, const char* groupKey, int fallback) const;

    int getSampleRate() const { return selectedValue (*sampleRateBox, "samplerate", 44100); }
    int getBitsPerSample() const { return selectedValue (*bitDepthBox, "bit", 16); }
    int getNumChannels() const { return selectedValue (*channelBox, "channel", 1); }

    /** Sets the boxes by the values remembered; one no longer in the list
        keeps the default. */
    void applySettings (const SettingsFile& settings);

    /** Puts the boxes' values into `settings`. */
    void collectSettings (SettingsFile& settings) const;

    // The panel's children, in the order they were added to it.
    std::unique_ptr<juce::Label> bitUnitLabel, hzUnitLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox, bitDepthBox;
    std::unique_ptr<juce::Label> sampleRateLabel, bitDepthLabel;
    std::unique_ptr<juce::ComboBox> channelBox;
    std::unique_ptr<juce::Label> channelLabel;

private:
    juce::ComboBox& boxOf (int index) const;

    const ParameterList& parameterList;

    JUCE_DECLARE_NON_COPYABLE (TargetSelectors)
};
