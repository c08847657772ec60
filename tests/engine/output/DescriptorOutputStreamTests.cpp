// The output stream under every conversion on Linux: whatever the sizes of
// the writes, and a patch of the start at the end, the file must hold the
// very bytes written; and a failure of the file system, whether it comes
// while a buffer is written here or on the writing thread, must show.
#include "DescriptorOutputStream.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr size_t bufferSize = 4096;
}

TEST (DescriptorOutputStream, TheFileHoldsWhatWasWrittenWhateverTheSizes)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("out.bin");

    // Less than a buffer (written by flush alone), exactly one, and many
    // with writes larger than a buffer among them.
    for (const size_t total : { (size_t) 100, bufferSize, 37 * bufferSize + 123 })
    {
        SCOPED_TRACE (total);
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);

        juce::MemoryBlock expected (total);
        juce::Random random (3);

        for (size_t i = 0; i < total; ++i)
            static_cast<char*> (expected.getData())[i] = (char) random.nextInt (256);

        {
            DescriptorOutputStream stream (descriptor, bufferSize, true);
            const auto* data = static_cast<const char*> (expected.getData());

            for (size_t done = 0, step = 1; done < total; done += step, step = step * 3 % (3 * bufferSize) + 1)
            {
                step = juce::jmin (step, total - done);
                ASSERT_TRUE (stream.write (data + done, step));
            }

            // The start patched at the end, as the WAV header is.
            ASSERT_TRUE (stream.setPosition (0));
            ASSERT_TRUE (stream.write ("HEAD", juce::jmin ((size_t) 4, total)));
            stream.flush();
            EXPECT_TRUE (stream.getStatus().wasOk());
            EXPECT_EQ (stream.getPosition(), (juce::int64) juce::jmin ((size_t) 4, total));
        }

        ::close (descriptor);
        expected.copyFrom ("HEAD", 0, juce::jmin ((size_t) 4, total));

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_TRUE (written == expected);
    }
}

TEST (DescriptorOutputStream, AFailedFlushAheadFailsTheStream)
{
    // A flush's error is reported once only: if the one ahead took it, the
    // flush at the end would succeed with the data lost.
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("out.bin");

    for (const bool flushFails : { false, true })
    {
        SCOPED_TRACE (flushFails);
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);
        std::atomic<int> flushes { 0 };

        {
            DescriptorOutputStream stream (descriptor, bufferSize, true, 2 * bufferSize, [&] (int fd)
                                           {
                                               ++flushes;
                                               errno = EIO;
                                               return flushFails ? -1 : ::fdatasync (fd); });
            const std::vector<char> data (bufferSize, 'x');

            for (int i = 0; i < 20; ++i)
                ASSERT_TRUE (stream.write (data.data(), data.size()) || flushFails);

            stream.flush();
            stream.waitForSync();
            EXPECT_GT (flushes.load(), 0);
            EXPECT_EQ (stream.getStatus().wasOk(), ! flushFails);
        }

        ::close (descriptor);

        if (! flushFails)
            EXPECT_EQ (file.getSize(), 20 * (juce::int64) bufferSize);
    }
}

TEST (DescriptorOutputStream, AFullDiskShowsHoweverMuchWasWritten)
{
    // /dev/full takes nothing: ENOSPC for every write.
    for (const size_t total : { (size_t) 100, 20 * bufferSize })
    {
        SCOPED_TRACE (total);
        const auto descriptor = ::open ("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE (descriptor, 0);

        {
            DescriptorOutputStream stream (descriptor, bufferSize);
            std::vector<char> data (total, 'x');
            bool allTaken = true;

            for (size_t done = 0; done < total; done += 1000)
                allTaken = stream.write (data.data() + done, juce::jmin ((size_t) 1000, total - done)) && allTaken;

            stream.flush();
            EXPECT_FALSE (stream.getStatus().wasOk());

            // Once failed, it takes nothing more.
            EXPECT_FALSE (stream.write ("x", 1));

            if (total > 2 * bufferSize)
                EXPECT_FALSE (allTaken) << "the failure shows before the end";
        }

        ::close (descriptor);
    }
}

#endif
