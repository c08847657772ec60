#pragma once

#include <juce_core/juce_core.h>
#include <random>

/** A fresh folder under the system's temporary directory, deleted with
    everything in it when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (uniqueName()))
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
    // Test programs run in parallel: the name must not depend on what
    // exists at the moment, or two of them could pick the same folder.
    static juce::String uniqueName()
    {
        std::random_device device;
        return "sondrel-test-" + juce::String::toHexString ((juce::int64) (((juce::uint64) device() << 32) | device()));
    }

    static void makeWritable (const juce::File& f)
    {
        f.setReadOnly (false, false);
        if (f.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFilesAndDirectories))
                makeWritable (entry.getFile());
    }

    juce::File folder;
};
