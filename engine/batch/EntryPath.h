#pragma once

#include "FilePath.h"

#include <juce_core/juce_core.h>

/** The path a batch entry names, as someone typing it means it: "~/" (or
    "~\" on Windows) at the start stands for the home folder, on every
    system, and a `file:` URI for the bytes it encodes (FilePath's text
    form of a name that is no UTF-8). Any other entry is its own path.

    Pure functions: callable from any thread. */
class EntryPath
{
public:
    static juce::String resolve (const juce::String& entry);

    /** The bytes the entry names: resolve's rule, and a file URI decoded. */
    static FilePath toPath (const juce::String& entry);

    /** "~/" resolved in a path that need not be text. */
    static FilePath resolve (const FilePath& path);
};
