#pragma once

#include <juce_core/juce_core.h>

/** The hidden file an output is written to before it gets its real name.

    The file is created next to the target (so the final rename stays on
    one file system) and is deleted by the destructor unless it was renamed:
    on every path that does not end in commit(), nothing is left behind,
    even when the folder was moved away meanwhile. Its name is cut to fit
    the file system's limit however long the target's name is. */
class TemporaryOutput
{
public:
    explicit TemporaryOutput (const juce::File& targetFile);
    ~TemporaryOutput();

    /** Creates the temporary file and its stream; false if that fails. */
    bool create();

    juce::OutputStream& getStream() noexcept { return *stream; }
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** Flushes and closes the stream; false if anything was not written
        or the file does not end up with the expected size. */
    bool finish (juce::int64 expectedSize);

    enum class CommitResult
    {
        committed,
        targetExists,
        failed
    };

    /** Gives the finished file its real name, never replacing anything that
        has appeared at that name in the meantime. */
    CommitResult commit();

private:
    bool createExclusively (const juce::File& file) const;
    CommitResult renameWithoutReplacing();

    static juce::String makeTemporaryName (const juce::String& targetName, juce::Random& random);

    juce::File target, temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool temporaryExists = false;

#if ! JUCE_WINDOWS
    // The folder itself, so that the temporary file is found and removed
    // even if someone moves the folder while we write.
    int folderHandle = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};
