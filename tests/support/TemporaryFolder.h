#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the system's temporary directory, deleted with
    everything in it when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("sondrel-test-", "", false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder()
    {
        // Tests may make sub-folders read-only; give the rights back first.
        makeWritable (folder);
        folder.deleteRecursively();
    }

    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

    /** Names of everything in the folder, sorted, for "nothing else was left" checks. */
    juce::StringArray listNames() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }

private:
    static void makeWritable (const juce::File& f)
    {
        f.setReadOnly (false, false);
        if (f.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFilesAndDirectories))
                makeWritable (entry.getFile());
    }

    juce::File folder;
};
