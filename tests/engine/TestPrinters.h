/*
 * Gives GoogleTest readable text for three types when an EXPECT fails; it finds PrintTo through
 * argument-dependent lookup, so the two overloads for JUCE types have to live in namespace juce.
 */
#pragma once

#include "ConversionOutcome.h"

#include <ostream>

// Readable failure messages for the engine's types.

inline void PrintTo (ConversionOutcome outcome, std::ostream* os)
{
    // Indexed by the enumerator's integer value, so names must follow the enum's order with one
    // for each enumerator.
    const char* names[] = { "written", "alreadyInTargetForm", "outputExists", "notAbsolutePath", "cannotRead", "noFormatForExtension", "contentMismatch", "damagedInput", "cannotCreateOutput", "writeFailed", "stopped", "notAudioFormat", "noAudio", "formatChanges", "noSuchFile", "outputFolderNotWritable", "outputNameTooLong", "noAudioFilesInFolder", "cannotCreateOutputFolder", "emptyEntry", "entryTooLong", "outputUnfinished", "sampleRateOutOfRange", "resamplerFailed", "notRegularFile", "pathTooLong", "inputChanged", "nameNotAllowedThere", "outputTooLargeForFileSystem", "copiedInTargetForm", "sameOutputAsAnotherInput" };
    *os << names[(int) outcome];
}

namespace juce
{
// A default File has an empty path, so words stand in for it.
inline void PrintTo (const File& file, std::ostream* os)
{
    *os << (file == File() ? "(no file)" : file.getFullPathName().toStdString());
}

inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "[" << strings.joinIntoString (", ").toStdString() << "]";
}
} // namespace juce
