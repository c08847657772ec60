/*
 * Turns the session's locale variables into a language tag, falling back to "en" wherever no
 * language can be read.
 */
#include "DisplayLanguage.h"

#include <cstdlib>

juce::String DisplayLanguage::fromEnvironment()
{
    for (auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const auto* value = std::getenv (variable);
        // The search ends here even at "C": LC_ALL=C with LANG=zh_TW.UTF-8 gives "en".
        if (value != nullptr && *value != 0)
            return fromLocaleName (value);
    }

    return "en";
}

juce::String DisplayLanguage::fromLocaleName (const juce::String& localeName)
{
    // language[_territory][.codeset][@modifier]
    const auto withoutModifier = localeName.upToFirstOccurrenceOf ("@", false, false);
    const auto name = withoutModifier.upToFirstOccurrenceOf (".", false, false).trim();

    // Checked after the cuts, so "C.UTF-8" counts as "C" too.
    if (name.isEmpty() || name == "C" || name == "POSIX")
        return "en";

    const auto language = name.upToFirstOccurrenceOf ("_", false, false);
    const auto territory = name.fromFirstOccurrenceOf ("_", false, false);

    if (language.isEmpty())
        return "en";

    return territory.isEmpty() ? language : language + "-" + territory;
}
