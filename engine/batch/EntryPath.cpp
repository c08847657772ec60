/*
 * Resolves a leading home shorthand for text and for raw bytes; toPath() tries a file URI first
 * and returns its decoded path without that step.
 */
#include "EntryPath.h"

#include "FileUri.h"

namespace
{
bool startsAtHome (const std::string& path)
{
    // The size test guards path[1]; "~" alone and "~x/a" stay as they are.
    return path.size() >= 2 && path[0] == '~' && FilePath::isSeparator (path[1]);
}
} // namespace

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

FilePath EntryPath::resolve (const FilePath& path)
{
    if (path.isText())
        return FilePath::fromText (resolve (path.toDisplayText()));

    if (! startsAtHome (path.getBytes()))
        return path;

    // Works on bytes, so a name that is not UTF-8 survives unchanged.
    return FilePath (juce::File::getSpecialLocation (juce::File::userHomeDirectory)).getChild (path.getBytes().substr (2));
}

FilePath EntryPath::toPath (const juce::String& entry)
{
    if (const auto decoded = FileUri::decode (entry))
        return *decoded;

    return FilePath::fromText (resolve (entry));
}
