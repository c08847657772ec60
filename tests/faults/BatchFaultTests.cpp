// What the batch worker does when the world changes under it: folders that
// refuse writes, vanish or fill up, inputs cut short or taken away, names
// taken meanwhile, odd names and inputs that are not files. In every case:
// no crash or hang, nothing that was there is lost or changed, no partial
// output under the final name, no temporary file left, a truthful log line.
#include "BatchFaultTest.h"
#include "ConvertToWav.h"
#include "OutputFileSystem.h"
#include "RunState.h"
#include "ScopedNoFileOverride.h"
#include "ScopedTmpfs.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr const char* notRegularFile = "not converted: not a regular file";
constexpr const char* noSuchFile = "not converted: there is no such file";
constexpr const char* notWritable = "not converted: the output folder cannot be written to";
constexpr const char* nameTooLong = "not converted: the output name is too long for its file system";
constexpr const char* noAudioFiles = "not converted: no audio files in this folder";
constexpr const char* cannotMakeFolder = "not converted: cannot create the output folder";
constexpr const char* changed = "not converted: the file changed while it was read";
constexpr const char* cannotCreate = "not converted: cannot create the output file";
constexpr const char* writeFailed = "not converted: writing the output failed";
constexpr const char* nameNotAllowed = "not converted: the output name has characters its file system does not allow";
constexpr const char* tooLargeForFat = "not converted: the output would be larger than its file system allows (4 GiB on FAT32)";
constexpr const char* exists = "exists not convert";
constexpr const char* stopped = "stopped, nothing written";
} // namespace

//==============================================================================
TEST_F (BatchFaultTest, ReadOnlyOutputFolder)
{
    // Root writes into read-only folders anyway; a read-only mount stops it.
    const auto readOnly = folder.getChildFile ("readonly");
    ScopedTmpfs mount (readOnly, "size=1m");

    if (! mount.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    const auto input = writeWav (readOnly.getChildFile ("in.wav"), 0.5).getFullPathName();
    ASSERT_TRUE (mount.setReadOnly (true));
    const FolderSnapshot before (folder.get());

    run ({ input });

    EXPECT_EQ (owner.getLines(), juce::StringArray (failedLine (input, notWritable)));
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });
    EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
    EXPECT_EQ (before.findNew(), juce::StringArray());
}

TEST_F (BatchFaultTest, EachCauseGetsAReasonOfItsOwn)
{
    // Root writes anywhere whatever the permission bits: these cases need
    // the override taken away, and a mount for the read-only file system.
    const auto mountPoint = folder.getChildFile ("mounted");
    ScopedTmpfs mount (mountPoint, "size=1m");
    const ScopedNoFileOverride noOverride;

    if (! mount.isMounted() || ! noOverride.isActive())
        GTEST_SKIP() << "cannot mount a tmpfs or drop the file override here (needs root)";

    const auto source = folder.getChildFile ("source");
    const auto input = writeWav (source.getChildFile ("in.wav"), 0.1).getFullPathName();
    const auto readOnlyCopy = writeWav (mountPoint.getChildFile ("in.wav"), 0.1).getFullPathName();
    const auto locked = folder.getChildFile ("locked");
    const auto lockedInput = writeWav (locked.getChildFile ("in.wav"), 0.1).getFullPathName();
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    const auto longInput = writeWav (source.getChildFile (juce::String::repeatedString ("n", NAME_MAX - 4) + ".wav"), 0.1).getFullPathName();
    ASSERT_TRUE (folder.getChildFile ("empty").createDirectory());
    const auto aFile = folder.getChildFile ("a-file");
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));
    ASSERT_TRUE (mount.setReadOnly (true));

    struct Case
    {
        juce::String entry, outputFolder;
        const char* reason;
    };

    const Case cases[] = {
        { folder.getChildFile ("missing.wav").getFullPathName(), {}, noSuchFile },
        { aFile.getChildFile ("in.wav").getFullPathName(), {}, noSuchFile },
        { folder.getChildFile ("empty").getFullPathName(), {}, noAudioFiles },
        { readOnlyCopy, {}, notWritable }, // EROFS
        { lockedInput, {}, notWritable }, // EACCES
        { input, locked.getFullPathName(), notWritable },
        { input, mountPoint.getFullPathName(), notWritable },
        { longInput, {}, nameTooLong },
        { input, aFile.getChildFile ("out").getFullPathName(), cannotMakeFolder },
        { input, mountPoint.getChildFile ("new").getFullPathName(), cannotMakeFolder },
        { input, locked.getChildFile ("new").getFullPathName(), cannotMakeFolder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry + " into " + c.outputFolder);
        const FolderSnapshot before (folder.get());
        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.filesAtOnce = 1; // on this thread, which has no override
        worker.outputFolder = c.outputFolder;
        run ({ c.entry });

        EXPECT_EQ (recorder.getLines(), juce::StringArray (failedLine (c.entry, c.reason)));
        EXPECT_EQ (before.findNew(), juce::StringArray());
        EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
    }

    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (BatchFaultTest, OutputFolderRemovedOrMovedMidBatch)
{
    // Someone else removes the folder, or moves it away, while its first
    // file converts: the file in progress fails and leaves nothing (not even
    // in the moved folder), the next one is no longer there to read.
    for (const bool moveAway : { false, true })
    {
        SCOPED_TRACE (moveAway ? "moved away" : "removed");
        RecordingOwner recorder;
        worker.owner = &recorder;
        worker.filesAtOnce = 1; // the second is only looked for once the first failed
        const auto album = folder.getChildFile ("album");
        const auto moved = folder.getChildFile ("album-moved");
        const auto first = writeWav (album.getChildFile ("first.wav"), 2.0).getFullPathName();
        const auto second = writeWav (album.getChildFile ("second.wav"), 0.2).getFullPathName();

        recorder.onProgress = [&] (int entry, double fraction)
        {
            if (entry == 0 && fraction > 0.0 && album.isDirectory())
                moveAway ? album.moveFileTo (moved) : album.deleteRecursively();
        };

        run ({ first, second });

        EXPECT_EQ (recorder.getLines(), juce::StringArray (failedLine (first, writeFailed), failedLine (second, noSuchFile)));
        EXPECT_EQ (findTemporaries (folder.get()), juce::StringArray());
        EXPECT_EQ (folder.listNames(), moveAway ? juce::StringArray ("album-moved") : juce::StringArray());

        if (moveAway)
            EXPECT_EQ (moved.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

        moved.deleteRecursively();
    }
}

TEST_F (BatchFaultTest, DiskFullDuringAWrite)
{
    const auto small = folder.getChildFile ("small");
    ScopedTmpfs mount (small, "size=256k");

    if (! mount.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    // 1 s of 16-bit stereo fits (188 KiB); as 24 bits it does not. After the
    // failure the space is free again, and a short file still converts.
    const auto big = writeWav (small.getChildFile ("big.wav"), 1.0).getFullPathName();
    const auto fits = writeWav (small.getChildFile ("fits.wav"), 0.05).getFullPathName();
    setTarget (48000, 24, 2);
    const FolderSnapshot before (small);

    run ({ big, fits });

    EXPECT_EQ (owner.getLines(), juce::StringArray (failedLine (big, writeFailed), writtenLine (fits)));
    EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
    EXPECT_EQ (before.findNew(), juce::StringArray ("fits_48000_24_2.wav"));
    EXPECT_EQ (lengthOf (outputPathFor (fits)), 2400);
}

TEST_F (BatchFaultTest, InputDeletedWhileConverting)
{
    // The open file stays readable, so the conversion completes from the
    // whole of it.
    const auto input = writeWav (folder.getChildFile ("in.wav"), 2.0).getFullPathName();
    owner.onProgress = [&] (int, double fraction)
    {
        if (fraction > 0.0)
            juce::File (input).deleteFile();
    };

    run ({ input });

    EXPECT_EQ (owner.getLines(), juce::StringArray (writtenLine (input)));
    EXPECT_EQ (folder.listNames(), juce::StringArray ("in_22050_16_1.wav"));
    EXPECT_EQ (lengthOf (outputPathFor (input)), computeOutputFrames (96000, 48000, 22050));
}

TEST_F (BatchFaultTest, InputTruncatedWhileConverting)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &aiff, &flac, &ogg })
    {
        SCOPED_TRACE (format->getFormatName());
        // Long enough that the cut lands beyond what the decoders have read
        // ahead (several seconds, for Ogg Vorbis on three threads): input they
        // had already read in full was converted in full, and rightly so.
        const auto file = writeNoise (*format, folder.getChildFile ("in-" + format->getFormatName().removeCharacters (" ") + format->getFileExtensions()[0]), 30.0);
        const auto input = file.getFullPathName();
        const auto cutTo = file.getSize() / 2;
        bool cut = false;

        owner.onProgress = [&] (int, double fraction)
        {
            if (fraction > 0.0 && ! cut)
                cut = ::truncate (input.toRawUTF8(), (off_t) cutTo) == 0;
        };

        worker.inputFiles.add (input);
        worker.runBatch();

        ASSERT_TRUE (cut);
        // Cut while it was read: not damage of the file's own.
        EXPECT_EQ (owner.getLines().strings.getLast(), failedLine (input, changed));
        EXPECT_EQ (folder.listNames(), juce::StringArray (file.getFileName()));
        EXPECT_EQ (file.getSize(), cutTo);
        EXPECT_EQ (findTemporaries (folder.get()), juce::StringArray());
        file.deleteFile();
    }
}

TEST_F (BatchFaultTest, OutputNameTakenByAnotherProgramWhileConverting)
{
    const auto input = writeWav (folder.getChildFile ("in.wav"), 2.0).getFullPathName();
    const juce::File theirs (outputPathFor (input));
    owner.onProgress = [&] (int, double fraction)
    {
        if (fraction > 0.0 && ! theirs.exists())
            theirs.replaceWithText ("their file");
    };

    run ({ input });

    EXPECT_EQ (owner.getLines(), juce::StringArray (existsLine (input)));
    EXPECT_EQ (theirs.loadFileAsString(), "their file");
    EXPECT_EQ (folder.listNames(), juce::StringArray ("in.wav", "in_22050_16_1.wav"));
}

//==============================================================================
TEST_F (BatchFaultTest, UnusualNamesConvert)
{
    // Names are passed as they are: never through a shell or an argument
    // list, so dashes and spaces mean nothing special.
    const char* names[] = {
        "中文歌曲 第一首.wav",
        "with  spaces .wav",
        " leading space.wav",
        "--help.wav",
        "-rf .wav",
        "quote'and\"double.wav",
        "semi;colon$(x).wav",
    };

    juce::StringArray inputs, expected;

    for (const auto* name : names)
    {
        inputs.add (writeWav (folder.getChildFile (juce::CharPointer_UTF8 (name)), 0.1).getFullPathName());
        expected.add (writtenLine (inputs.strings.getLast()));
    }

    const FolderSnapshot before (folder.get());
    run (inputs);

    EXPECT_EQ (owner.getLines(), expected);
    EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
    EXPECT_EQ (before.findNew().size(), inputs.size());

    for (const auto& input : inputs)
        EXPECT_EQ (lengthOf (outputPathFor (input)), 2205) << input;
}

TEST_F (BatchFaultTest, NamesAtTheLengthLimits)
{
    // NAME_MAX counts bytes: a Chinese character takes three in UTF-8. The
    // output adds 15 bytes ("_22050_16_1.wav") to the stem.
    const auto nameOfBytes = [] (const juce::String& unit, int unitBytes, int stemBytes)
    {
        juce::String stem;
        for (int i = 0; i < stemBytes / unitBytes; ++i)
            stem << unit;
        return stem + juce::String ("x").repeatedString ("x", stemBytes % unitBytes);
    };

    const auto chinese = juce::String (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"));

    struct Case
    {
        juce::String stem;
        bool fits;
    };

    const Case cases[] = {
        { nameOfBytes ("a", 1, NAME_MAX - 15), true }, // an output name of exactly NAME_MAX bytes
        { nameOfBytes (chinese, 3, NAME_MAX - 15), true },
        { nameOfBytes ("b", 1, NAME_MAX - 14), false }, // one byte too many
        { nameOfBytes (chinese, 3, NAME_MAX - 4), false }, // the input itself is as long as it can be
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stem.getNumBytesAsUTF8());
        const auto input = writeWav (folder.getChildFile (c.stem + ".wav"), 0.1).getFullPathName();
        const FolderSnapshot before (folder.get());

        worker.inputFiles.add (input);
        worker.runBatch();

        EXPECT_EQ (owner.getLines().strings.getLast(), c.fits ? writtenLine (input) : failedLine (input, nameTooLong));
        EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
        EXPECT_EQ (before.findNew().size(), c.fits ? 1 : 0);
        EXPECT_EQ (findTemporaries (folder.get()), juce::StringArray());
        folder.get().deleteRecursively();
        folder.get().createDirectory();
    }
}

TEST_F (BatchFaultTest, PathsAtTheLengthLimit)
{
    // Folders nested until the path is close to PATH_MAX (4096 bytes with
    // its terminating zero): an output path that fits is written, one that
    // does not fails cleanly.
    auto deep = folder.get();

    while (deep.getFullPathName().getNumBytesAsUTF8() < PATH_MAX - 400)
        deep = deep.getChildFile (juce::String::repeatedString ("d", 200));

    ASSERT_TRUE (deep.createDirectory());
    const auto room = PATH_MAX - 1 - (int) deep.getFullPathName().getNumBytesAsUTF8() - 1; // bytes left for a name

    struct Case
    {
        int outputNameBytes;
        bool fits;
    };

    const Case cases[] = { { juce::jmin (room - 60, NAME_MAX), true }, { room + 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputNameBytes);
        const auto input = writeWav (deep.getChildFile (juce::String::repeatedString ("n", c.outputNameBytes - 15) + ".wav"), 0.1).getFullPathName();
        ASSERT_TRUE (juce::File (input).existsAsFile());

        worker.inputFiles.add (input);
        worker.runBatch();

        EXPECT_EQ (owner.getLines().strings.getLast(), c.fits ? writtenLine (input) : failedLine (input, nameTooLong));
        EXPECT_EQ (deep.getNumberOfChildFiles (juce::File::findFiles), c.fits ? 2 : 1);
        EXPECT_EQ (findTemporaries (folder.get()), juce::StringArray());
        deep.deleteRecursively();
        deep.createDirectory();
    }
}

//==============================================================================
TEST_F (BatchFaultTest, InputsThatAreNotRegularFilesAreRefusedWithoutHanging)
{
    const auto directory = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (directory.createDirectory());
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto linkToZero = folder.getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linkToZero, true));

    // Opening the FIFO for reading would block until a writer comes. Play
    // that writer: if a reader ever waits there, it is let go and seen.
    std::atomic<bool> batchDone { false }, fifoOpened { false };
    std::thread writer ([&]
                        {
                            while (! batchDone)
                            {
                                const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                                if (fd >= 0)
                                {
                                    fifoOpened = true;
                                    ::close (fd);
                                }
                                juce::Thread::sleep (20);
                            } });

    const juce::StringArray inputs { directory.getFullPathName(), fifo.getFullPathName(), linkToZero.getFullPathName(), "/dev/zero", "/dev/null" };
    const FolderSnapshot before (folder.get());
    run (inputs);
    batchDone = true;
    writer.join();

    juce::StringArray expected;
    for (const auto& input : inputs)
        expected.add (failedLine (input, input == directory.getFullPathName() ? noAudioFiles : notRegularFile));

    EXPECT_EQ (owner.getLines(), expected);
    EXPECT_FALSE (fifoOpened);
    EXPECT_EQ (before.findNew(), juce::StringArray());
    EXPECT_TRUE (directory.isDirectory());
    EXPECT_FALSE (juce::File ("/dev/zero_22050_16_1.wav").exists());
    EXPECT_FALSE (juce::File ("/dev/null_22050_16_1.wav").exists());
}

TEST_F (BatchFaultTest, QuitDuringALongFile)
{
    // The window's close calls stopAndWait() from another thread while the
    // worker is inside a file.
    const auto input = writeWav (folder.getChildFile ("long.wav"), 30.0).getFullPathName();
    const auto next = writeWav (folder.getChildFile ("next.wav"), 30.0).getFullPathName();
    setTarget (192000, 24, 2);
    const FolderSnapshot before (folder.get());

    owner.holdMidFileUntilStopped (worker);
    worker.inputFiles.addArray ({ input, next });
    worker.startThread();

    ASSERT_TRUE (owner.midFile.wait (30000));
    worker.stopAndWait();

    EXPECT_FALSE (worker.isThreadRunning());
    // The second file may have been in progress too (several at a time).
    const auto lines = owner.getLines();
    ASSERT_GE (lines.size(), 1);
    EXPECT_EQ (lines[0], failedLine (input, stopped));
    if (lines.size() > 1)
        EXPECT_EQ (lines, juce::StringArray (failedLine (input, stopped), failedLine (next, stopped)));
    EXPECT_EQ (owner.getStates(), std::vector<int> { Finished });
    EXPECT_EQ (before.findLostOrChanged(), juce::StringArray());
    EXPECT_EQ (before.findNew(), juce::StringArray());
}

TEST_F (BatchFaultTest, AFatStickSaysWhatItCannotHold)
{
    const auto stick = folder.getChildFile ("stick");
    ASSERT_TRUE (stick.createDirectory());
    const auto stickPath = FilePath::fromText (stick.getFullPathName());
    OutputFileSystem::setKindForTests (stickPath, OutputFileSystem::Kind::fat);
    worker.outputFolder = stick.getFullPathName();
    setTarget (768000, 24, 2);

    const auto colon = writeWav (folder.getChildFile ("Live: 1999.wav"), 0.1).getFullPathName();
    const auto plain = writeWav (folder.getChildFile ("Live 1999.wav"), 0.1).getFullPathName();

    // 933,000 frames at 1 kHz become 4,299,264,080 bytes at 768 kHz, 24
    // bits, stereo: past FAT32's largest file.
    const auto big = writeWav (folder.getChildFile ("long.wav"), 933.0, 1000.0).getFullPathName();

    run ({ colon, plain, big });
    OutputFileSystem::setKindForTests (stickPath, OutputFileSystem::Kind::other);

    const auto lines = owner.getLines();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], failedLine (colon, nameNotAllowed));
    EXPECT_EQ (lines[1], plain + "    =>    " + stick.getChildFile ("Live 1999_768000_24_2.wav").getFullPathName());
    EXPECT_EQ (lines[2], failedLine (big, tooLargeForFat));
    EXPECT_EQ (owner.getTally().written, 1);
    EXPECT_EQ (owner.getTally().notConverted, 2);
    EXPECT_EQ (findTemporaries (folder.get()), juce::StringArray());
}
