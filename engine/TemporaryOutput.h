#pragma once

#include <juce_core/juce_core.h>

/** The hidden file an output is written to before it gets its real name.

    The file is created next to the target (so the final rename stays on
    one file system) and is deleted by the destructor unless it was renamed:
    on every path that does not end in commit(), nothing is left behind. */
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

    juce::File target, temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool temporaryExists = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryOutput)
};
