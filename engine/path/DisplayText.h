#pragma once

#include <juce_core/juce_core.h>

/** The one rule for showing a name in a line of text: a control character
    (a newline that would start a line of its own, a carriage return or an
    escape sequence that would rewrite one) is shown escaped, as "\n",
    "\r", "\t" or "\xHH" (C0 and DEL) and "\u0085" (C1, and the line and
    paragraph separators); a backslash stays as it is. The console's text
    lines and the window's log both show names through it.

    Pure function: callable from any thread. */
class DisplayText
{
public:
    static juce::String escapeControls (const juce::String& text);

    /** True if escapeControls would change the text. */
    static bool hasControls (const juce::String& text);
};
