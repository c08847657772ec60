// Only a regular file is read as an input: anything else (a FIFO, a
// device, a socket, a folder) is refused before the first read and
// without waiting, which a test that hung would show.
#include "RegularFileStream.h"
#include "TemporaryFolder.h"

#include <cstring>
#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using Refusal = RegularFileStream::Refusal;

// A name counts as reserved by its part before the first dot or colon, whatever its case, so no
// extension makes it usable. The table needs no file on disk and is checked on every platform.
TEST (RegularFileStream, KnowsWindowsDeviceNames)
{
    struct Case
    {
        const char* name;
        bool reserved;
    };

    // "prn.tar.gz" is cut at its first dot to "prn", and the space in "COM1 .mp3" is ignored. COM
    // and LPT need exactly one digit, and not 0: "COM10" and "LPT" are ordinary names. The bytes
    // c2 b9 are a superscript one in UTF-8, which counts as a digit here.
    const Case cases[] = {
        { "AUX.mp3", true },
        { "com1.flac", true },
        { "NUL.wav", true },
        { "CON", true },
        { "prn.tar.gz", true },
        { "Lpt9.ogg", true },
        { "COM1 .mp3", true },
        { "nul:stream", true },
        { "CONOUT$", true },
        { "COM\xc2\xb9.wav", true },
        { "COM0.wav", false },
        { "COM10.wav", false },
        { "LPT.wav", false },
        { "auxiliary.mp3", false },
        { "CONSOLE.wav", false },
        { "my nul.wav", false },
        { ".NUL", false },
        { "", false },
    };

    // fromUTF8 is needed for the superscript case: juce::String's plain constructor expects ASCII.
    for (const auto& c : cases)
        EXPECT_EQ (RegularFileStream::isReservedDeviceName (juce::String::fromUTF8 (c.name)), c.reserved) << c.name;
}

TEST (RegularFileStream, ReadsAndSeeksARegularFile)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("in.wav");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    auto opened = RegularFileStream::open (file);
    ASSERT_EQ (opened.refusal, Refusal::none);
    ASSERT_NE (opened.stream, nullptr);
    auto& stream = *opened.stream;

    char bytes[16] = {};
    EXPECT_EQ (stream.getTotalLength(), 10);
    EXPECT_EQ (stream.read (bytes, 4), 4);
    EXPECT_EQ (juce::String (bytes, 4), "0123");
    EXPECT_TRUE (stream.setPosition (7));
    EXPECT_EQ (stream.getPosition(), 7);
    // Sixteen bytes are asked for at position 7 of 10, so the read is short and gives the 3 that
    // are left.
    EXPECT_EQ (stream.read (bytes, (int) sizeof (bytes)), 3);
    EXPECT_EQ (juce::String (bytes, 3), "789");
    EXPECT_TRUE (stream.isExhausted());
    // A read at the end gives 0 and is no failure, so a caller tells the two apart by hasFailed().
    EXPECT_EQ (stream.read (bytes, 1), 0);
    EXPECT_FALSE (stream.hasFailed());
    EXPECT_FALSE (stream.setPosition (-1));
}

#if ! JUCE_WINDOWS
TEST (RegularFileStream, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("in.wav");
    ASSERT_TRUE (file.replaceWithText ("audio"));
    const auto fifo = folder.getChildFile ("pipe.wav");
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto sub = folder.getChildFile ("sub.wav");
    ASSERT_TRUE (sub.createDirectory());

    // A socket cannot be opened at all; it is still no file to read.
    const auto socketPath = folder.getChildFile ("socket.wav").getFullPathName();
    const auto listening = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (listening, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The length leaves out the terminator, so strictly less keeps room for it in the fixed array
    // that strcpy fills unchecked.
    ASSERT_LT ((size_t) socketPath.getNumBytesAsUTF8(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.toRawUTF8());
    // Binding alone creates the socket's entry in the folder; nothing has to listen or connect.
    ASSERT_EQ (::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    const auto linkTo = [&folder] (const juce::String& name, const juce::File& target)
    {
        const auto link = folder.getChildFile (name);
        // EXPECT, as ASSERT returns no value and cannot be used in a lambda that returns a File.
        EXPECT_TRUE (target.createSymbolicLink (link, true));
        return link;
    };

    struct Case
    {
        juce::File path;
        Refusal refusal;
    };

    // A link is judged by what it leads to: one to a file opens, one to a pipe or device is
    // refused, and a dangling one is a missing file. A path below a regular file counts as missing
    // too, though the system reports that with a different error.
    const Case cases[] = {
        { file, Refusal::none },
        { linkTo ("link.wav", file), Refusal::none },
        { fifo, Refusal::notRegularFile },
        { linkTo ("link-to-pipe.wav", fifo), Refusal::notRegularFile },
        { sub, Refusal::notRegularFile },
        { juce::File (socketPath), Refusal::notRegularFile },
        { juce::File ("/dev/null"), Refusal::notRegularFile },
        { linkTo ("zero.wav", juce::File ("/dev/zero")), Refusal::notRegularFile },
        { folder.getChildFile ("missing.wav"), Refusal::noSuchFile },
        { file.getChildFile ("under-a-file.wav"), Refusal::noSuchFile },
        { linkTo ("dangling.wav", folder.getChildFile ("gone.wav")), Refusal::noSuchFile },
    };

    for (const auto& c : cases)
    {
        const auto opened = RegularFileStream::open (c.path);
        EXPECT_EQ (opened.refusal, c.refusal) << c.path.getFullPathName();
        // A stream comes back exactly when nothing was refused.
        EXPECT_EQ (opened.stream != nullptr, c.refusal == Refusal::none) << c.path.getFullPathName();
    }

    ::close (listening);
}

TEST (RegularFileStream, AFileThatCannotBeReadIsNoneOfTheOthers)
{
    // Root passes over permission bits, so mode 0 would not stop the open.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";

    TemporaryFolder folder;
    const auto file = folder.getChildFile ("locked.wav");
    ASSERT_TRUE (file.replaceWithText ("audio"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    EXPECT_EQ (RegularFileStream::open (file).refusal, Refusal::cannotOpen);
}

TEST (RegularFileStream, ReadsTheFileItOpenedWhateverThePathBecomes)
{
    // The check and the reads are on one handle: a FIFO put at the path
    // afterwards is never read.
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("in.wav");
    ASSERT_TRUE (file.replaceWithText ("first"));

    auto opened = RegularFileStream::open (file);
    ASSERT_NE (opened.stream, nullptr);
    // Deleting removes only the name; the open handle keeps the contents alive. It also frees the
    // path, as mkfifo fails on one that exists.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);

    char bytes[8] = {};
    EXPECT_EQ (opened.stream->read (bytes, (int) sizeof (bytes)), 5);
    EXPECT_EQ (juce::String (bytes, 5), "first");
    // A new open looks at the path afresh and meets the FIFO.
    EXPECT_EQ (RegularFileStream::open (file).refusal, Refusal::notRegularFile);
}
#endif
