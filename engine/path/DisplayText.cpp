/*
 * Turns control characters into visible backslash escapes; the check and the rewrite share one
 * predicate, so text that passes the check comes back unchanged.
 */
#include "DisplayText.h"

namespace
{
bool isControl (juce::juce_wchar c) noexcept
{
    // 0xa0, the no-break space, lies just past the C1 range and is kept.
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}
} // namespace

bool DisplayText::hasControls (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControl (*p))
            return true;

    return false;
}

juce::String DisplayText::escapeControls (const juce::String& text)
{
    if (! hasControls (text))
        return text;

    juce::String escaped;
    // The 16 spare bytes are only a head start; the string still grows when many escapes need
    // more.
    escaped.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (! isControl (c))
            escaped += juce::String::charToString (c);
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else if (c < 0x80)
            escaped += "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        else
            escaped += "\\u" + juce::String::toHexString ((int) c).paddedLeft ('0', 4).toUpperCase();
    }

    return escaped;
}
