#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** The choices of the three selectors, read from the parameter list
    (`comboList.json`): for each group ("samplerate", "bit", "channel") its
    items, each a text to show and the value it stands for, and the item
    chosen at first.

    Read once and then constant: callable from any thread. */
class ParameterList
{
public:
    /** The list compiled into the program. */
    ParameterList();

    /** A list from JSON text of the same form; what cannot be read gives
        groups without items. */
    explicit ParameterList (const char* json);

    struct Item
    {
        juce::String text;
        int value = 0;
    };

    /** The group's items in list order; empty for an unknown group. */
    const std::vector<Item>& getItems (const juce::String& groupKey) const;

    juce::StringArray getTexts (const juce::String& groupKey) const;
    juce::Array<int> getValues (const juce::String& groupKey) const;

    /** The index of the item chosen at first; -1 when the list names none. */
    int getDefaultIndex (const juce::String& groupKey) const;

    /** The value of the item at `index`, or `fallback` when there is none. */
    int getValue (const juce::String& groupKey, int index, int fallback) const;

private:
    struct Group
    {
        std::vector<Item> items;
        int defaultIndex = -1;
    };

    std::map<juce::String, Group> groups;
};
