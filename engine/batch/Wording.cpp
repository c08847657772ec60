#include "Wording.h"

juce::String Wording::translateUtf8 (const char* key)
{
    return TRANS (juce::String (juce::CharPointer_UTF8 (key)));
}

juce::String Wording::labelled (const juce::String& label, const juce::String& value)
{
    return label + TRANS (": ") + value;
}

juce::String Wording::list (const juce::StringArray& parts)
{
    return parts.joinIntoString (TRANS (", "));
}

juce::String Wording::aside (const juce::String& text, const juce::String& note)
{
    // Both in one key, so that a table places the note as its language
    // does. Cut at the marks rather than replacing them: a name may hold "%s".
    const auto pattern = TRANS ("%s (%s)");
    const auto first = pattern.indexOf ("%s");
    const auto second = first < 0 ? -1 : pattern.indexOf (first + 2, "%s");

    if (second < 0)
        return text + " (" + note + ")";

    return pattern.substring (0, first) + text + pattern.substring (first + 2, second) + note + pattern.substring (second + 2);
}

juce::String Wording::followedBy (const juce::String& text, const juce::String& next)
{
    // The full-width forms of CJK punctuation (U+3000 to U+303F) and of
    // ASCII (U+FF00 to U+FFEF) carry their own spacing.
    const auto last = text.getLastCharacter();
    const auto fullWidth = (last >= 0x3000 && last <= 0x303f) || (last >= 0xff00 && last <= 0xffef);
    return fullWidth ? text + next : text + " " + next;
}

juce::String Wording::count (int number, const char* one, const char* many)
{
    return number == 1 ? TRANS (one) : TRANS (many).replace ("%d", juce::String (number));
}
