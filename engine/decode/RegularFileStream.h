#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An input read through a handle that is known to be on a regular file:
    the one way the program opens anything it reads as an input.

    A FIFO, a device (`/dev/zero`, or on Windows `NUL`, `COM1`, `AUX.mp3`
    in any folder) or a socket is refused before a byte is read, and
    without waiting: on Linux the open does not block (O_NONBLOCK) and the
    handle is looked at before the flag is cleared; on Windows device names
    are refused by name and the handle must be on a disk and a plain file.
    Checking the handle rather than the path leaves no moment in which the
    path could be swapped for something else.

    Threads: one at a time. */
class RegularFileStream : public juce::InputStream
{
public:
    enum class Refusal
    {
        none, // opened
        noSuchFile, // nothing at the path
        notRegularFile, // a folder, a FIFO, a device, a socket
        cannotOpen // there, but not readable (permissions, an I/O error)
    };

    struct Opened
    {
        std::unique_ptr<RegularFileStream> stream;
        Refusal refusal = Refusal::cannotOpen;
    };

    static Opened open (const juce::File& file);

#if JUCE_WINDOWS
    /** The same for a native path, as CreateFileW takes it. */
    static Opened open (const wchar_t* path);
#else
    /** The same for a native path: the bytes open() takes. */
    static Opened open (const char* path);
#endif

    /** True for a name Windows takes as a device in any folder: CON, PRN,
        AUX, NUL, COM1-COM9, LPT1-LPT9 (also with ¹²³), CONIN$ and CONOUT$,
        in any case, with any extension, with spaces before the dot. Checked
        on every system, refused only on Windows. */
    static bool isReservedDeviceName (const juce::String& fileName);

    ~RegularFileStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    /** True once a read or a seek has failed: a failed read is no end of
        the file. */
    bool hasFailed() const noexcept { return failed; }

private:
#if JUCE_WINDOWS
    explicit RegularFileStream (void* handleToOwn);
    void* handle;
#else
    explicit RegularFileStream (int descriptorToOwn);
    int descriptor;
#endif
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (RegularFileStream)
};
