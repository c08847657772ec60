#pragma once

#include <juce_core/juce_core.h>

/** The display language of a POSIX session as a tag of the form "zh-TW",
    read from the locale variables without touching the process locale. */
struct DisplayLanguage
{
    /** From LC_ALL, then LC_MESSAGES, then LANG: the first that is set and
        not empty decides. */
    static juce::String fromEnvironment();

    /** "zh_TW.UTF-8@variant" gives "zh-TW", "ja" gives "ja"; "C", "POSIX"
        and empty give "en". */
    static juce::String fromLocaleName (const juce::String& localeName);
};
