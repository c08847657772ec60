#include "EntryPath.h"

juce::String EntryPath::resolve (const juce::String& entry)
{
    const auto home = entry.startsWith ("~/")
#if JUCE_WINDOWS
                      || entry.startsWith ("~\\")
#endif
        ;

    if (! home)
        return entry;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (entry.substring (2)).getFullPathName();
}
