// RapidJSON defines and then undefines a TRANS macro of its own: it must come
// before JUCE, or JUCE's TRANS is gone.
#include <rapidjson/document.h>

#include "ParameterList.h"

#include "EmbeddedData.h"

ParameterList::ParameterList()
    : ParameterList (EmbeddedData::comboList_json)
{
}

ParameterList::ParameterList (const char* json)
{
    rapidjson::Document document;
    // A null pointer is parsed as empty text. That is a parse error, which leaves the document a
    // JSON null, so the check below returns with no groups.
    document.Parse (json != nullptr ? json : "");

    if (! document.IsObject())
        return;

    // Read into plain values once: RapidJSON asserts on a missing member or
    // a wrong type, and the selectors read these again at every Start.
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const auto& groupValue = member->value;

        // A member without a "list" array is skipped whole, so its key later answers like an
        // unknown one: no items, default index -1.
        if (! groupValue.IsObject() || ! groupValue.HasMember ("list") || ! groupValue["list"].IsArray())
            continue;

        Group group;

        for (const auto& itemValue : groupValue["list"].GetArray())
        {
            // An unreadable item is still added, with empty text or value 0, so that the items
            // after it keep the positions "default" counts by. IsInt refuses 44100.0 as well as
            // "44100".
            Item item;

            if (itemValue.IsObject())
            {
                if (itemValue.HasMember ("text") && itemValue["text"].IsString())
                    item.text = juce::String (juce::CharPointer_UTF8 (itemValue["text"].GetString()));

                if (itemValue.HasMember ("value") && itemValue["value"].IsInt())
                    item.value = itemValue["value"].GetInt();
            }

            group.items.push_back (item);
        }

        if (groupValue.HasMember ("default") && groupValue["default"].IsInt())
            group.defaultIndex = groupValue["default"].GetInt();

        // Should a key occur twice in the JSON, the later group replaces the earlier one.
        groups[juce::String (juce::CharPointer_UTF8 (member->name.GetString()))] = std::move (group);
    }
}

const std::vector<ParameterList::Item>& ParameterList::getItems (const juce::String& groupKey) const
{
    // The result is a reference, so an unknown key needs an empty list that outlives the call.
    static const std::vector<Item> none;
    const auto found = groups.find (groupKey);
    return found != groups.end() ? found->second.items : none;
}

juce::StringArray ParameterList::getTexts (const juce::String& groupKey) const
{
    juce::StringArray texts;

    for (const auto& item : getItems (groupKey))
        texts.add (item.text);

    return texts;
}

juce::Array<int> ParameterList::getValues (const juce::String& groupKey) const
{
    juce::Array<int> values;

    // Same order as getTexts, duplicates kept, so an index into one fits the other.
    for (const auto& item : getItems (groupKey))
        values.add (item.value);

    return values;
}

int ParameterList::getDefaultIndex (const juce::String& groupKey) const
{
    const auto found = groups.find (groupKey);
    return found != groups.end() ? found->second.defaultIndex : -1;
}

int ParameterList::getValue (const juce::String& groupKey, int index, int fallback) const
{
    const auto& items = getItems (groupKey);

    // Tested while still signed, since -1, as getDefaultIndex may give, would turn into a huge
    // size_t. With three items, 0 to 2 are read and 3 gives the fallback.
    if (index < 0 || index >= (int) items.size())
        return fallback;

    return items[(size_t) index].value;
}
