/*
 * Checks the lists of choices that ParameterList reads from JSON, first the embedded one and then
 * broken texts given to the constructor. Texts, values and the default index of a group must line
 * up, since an index picks from each of them.
 */
#include "ParameterList.h"

#include <gtest/gtest.h>

TEST (ParameterList, EmbeddedListHasTheThreeGroups)
{
    const ParameterList list;

    EXPECT_EQ (list.getValues ("samplerate").size(), 13);
    EXPECT_EQ (list.getTexts ("samplerate")[6], "44100");
    EXPECT_EQ (list.getValues ("bit"), juce::Array<int> ({ 8, 16, 24 }));
    EXPECT_EQ (list.getTexts ("channel"), juce::StringArray ("mono", "stereo"));
    EXPECT_EQ (list.getValues ("channel"), juce::Array<int> ({ 1, 2 }));
    EXPECT_EQ (list.getDefaultIndex ("samplerate"), 6);
    EXPECT_EQ (list.getDefaultIndex ("bit"), 1);
    EXPECT_EQ (list.getDefaultIndex ("channel"), 0);
}

TEST (ParameterList, ValueForAnIndexFallsBackOutsideTheList)
{
    const ParameterList list;

    struct Case
    {
        const char* group;
        int index;
        int expected;
    };

    // The 13 sample rates make 12 the last valid index, so 13 must give the fallback, as do a
    // negative index and an unknown group.
    const Case cases[] = {
        { "samplerate", 0, 192000 },
        { "samplerate", 12, 6000 },
        { "samplerate", 13, -1 },
        { "bit", -1, -1 },
        { "channel", 1, 2 },
        { "nothing", 0, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (list.getValue (c.group, c.index, -1), c.expected) << c.group << " " << c.index;
}

TEST (ParameterList, UnreadableTextGivesEmptyGroups)
{
    // What RapidJSON would assert on reads as no items instead.
    for (const auto* json : { "", "not json", "[]", R"({"bit":3})", R"({"bit":{"list":{}}})", R"({"bit":{"default":"1"}})" })
    {
        const ParameterList list (json);
        EXPECT_TRUE (list.getTexts ("bit").isEmpty()) << json;
        EXPECT_EQ (list.getDefaultIndex ("bit"), -1) << json;
        EXPECT_EQ (list.getValue ("bit", 0, 16), 16) << json;
    }

    const ParameterList partly (R"({"bit":{"default":0,"list":[{"text":"8","value":8},7,{"value":"x"}]}})");
    // Bad items keep their place with an empty text and the value 0, so both arrays stay three
    // long and an index still means the same item in each.
    EXPECT_EQ (partly.getTexts ("bit"), juce::StringArray ("8", "", ""));
    EXPECT_EQ (partly.getValues ("bit"), juce::Array<int> ({ 8, 0, 0 }));
    EXPECT_EQ (partly.getDefaultIndex ("bit"), 0);
}
