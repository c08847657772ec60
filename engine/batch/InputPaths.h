#pragma once

#include "FilePath.h"
#include "ParameterList.h"

#include <juce_core/juce_core.h>
#include <string>
#include <vector>

/** What the user gives (dropped files and folders, typed lines) turned into
    the path entries of a batch.

    A folder stands for the files under it that the program reads, each
    once, in natural order (take2 before take10), leaving out files that
    are outputs of this program (`stem_RATE_BITS_CHANNELS.wav` for values of
    the parameter list). A file named on its own is kept as named: the
    worker reports what it cannot convert.

    Paths are bytes (FilePath); an entry is text, so a path that is no
    UTF-8 travels as its `file://` URI (FilePath::toEntryText), which the
    worker reads back into the same bytes.

    No widgets and no shared state: callable from any thread. */
class InputPaths
{
public:
    /** A folder's files the program takes are those with an extension of
        InputFormatTable; the output names are those the list's values make. */
    explicit InputPaths (const ParameterList& parameters);

    /** What a drop gives: its lines, and what gave none. */
    struct Drop
    {
        juce::StringArray lines;
        int foldersWithoutAudio = 0; ///< folders holding no file the program reads
        int foldersOfOutputsOnly = 0; ///< folders whose only such files are our outputs
    };

    /** The lines a drop adds to the input list: each folder's files (those
        with an extension of InputFormatTable), each file as dropped,
        whatever its name. */
    juce::StringArray forDrop (const juce::StringArray& droppedPaths) const;

    /** forDrop's lines, with the reasons a path gave none. */
    Drop examineDrop (const juce::StringArray& droppedPaths) const;

    /** The entries Start hands to the worker for the input list's text: one
        per non-blank line, a file URI or a quoted path taken as the path it
        names, a folder as its files (a folder with none stays, for the log
        to name); anything else unchanged. */
    juce::StringArray forStart (const juce::String& inputText) const;

    /** Start's entries, and for each the folder its sub-folders are kept
        from in an output folder (HID_Write_Thread::inputBaseFolders). */
    struct StartEntries
    {
        juce::StringArray paths, baseFolders;

        /** For each path, the line of the text it came from, counted from
            0 at the text's first line (a folder's files share its line). */
        std::vector<int> lines;
    };

    /** As forStart (inputText), with each entry's base folder: a file under
        a folder the user gave (one of `givenFolders`, dropped earlier, or a
        folder line of the text) has the parent of the outermost such folder,
        so that folder's own name is kept; any other entry has none. */
    StartEntries forStart (const juce::String& inputText, const juce::StringArray& givenFolders) const;

    /** The folders among dropped or chosen paths, as full paths. */
    static juce::StringArray findFolders (const juce::StringArray& paths);

    /** The input list's lines, trimmed; blank lines inside stay blank. */
    static juce::StringArray splitEntries (const juce::String& inputText);

    /** The path one entry names: without the quotes around it (unless a
        file has the name with its quotes), or decoded from a `file:` URI of
        this computer, with a leading "~/" taken as the home folder
        (EntryPath); otherwise the entry itself. */
    static FilePath pathOf (const juce::String& entry);

    /** As pathOf, for an entry that need not be text (an argument, a line
        of standard input). */
    static FilePath pathOf (const std::string& entryBytes);

    /** pathOf's path as an entry's text (FilePath::toEntryText). */
    static juce::String toPath (const juce::String& entry);

    /** The files under `folder` that a drop of it lists, as entries. */
    juce::StringArray expandFolder (const FilePath& folder) const;

    /** True for a file name this program writes (OutputName) for values of
        the list. */
    bool isOutputName (const juce::String& fileName) const;

    /** Sorts paths folder by folder, each name in natural order without
        regard to case, so that a folder's files stay together. */
    static void sortNaturally (std::vector<FilePath>& paths);

private:
    juce::StringArray expandFolder (const FilePath& folder, int& outputsLeftOut) const;

    juce::Array<int> rates, bits, channels;
};
