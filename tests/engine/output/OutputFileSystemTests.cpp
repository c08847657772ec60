/*
 * Checks what each kind of file system accepts as a name and as a size, and that outputs obey it.
 * The rules are asked for by kind, so no real FAT or NTFS volume is needed; for the rest a test
 * kind is set on a temporary folder. That setting is shared state which TemporaryOutput picks up
 * through the target's folder, so the tests set it back to Kind::other at the end.
 */
#include "OutputFileSystem.h"
#include "TemporaryFolder.h"
#include "TemporaryOutput.h"

#include <gtest/gtest.h>

namespace
{
using Kind = OutputFileSystem::Kind;
}

TEST (OutputFileSystem, NamesEachKindRefuses)
{
    // exFAT and NTFS share a column because they must agree on every name here; FAT differs from
    // them only in the two names ending in a dot or a space.
    struct Case
    {
        std::string name;
        bool onFat, onExfatAndNtfs;
    };

    const Case cases[] = {
        { "song_44100_16_2.wav", true, true },
        { "Für Elise – 夜曲_44100_16_2.wav", true, true },
        { std::string ("\xff\xfe not text.wav"), true, true }, // bytes past ASCII are never looked at
        { "with space.wav", true, true },
        { "a:b.wav", false, false },
        { "what?.wav", false, false },
        { "star*.wav", false, false },
        { "say \"hi\".wav", false, false },
        { "back\\slash.wav", false, false },
        { "pipe|.wav", false, false },
        { "<angle>.wav", false, false },
        { "tab\there.wav", false, false },
        { std::string ("esc\x1b.wav"), false, false },
        { std::string ("line\nbreak.wav"), false, false },
        { "Album.", false, true }, // FAT drops a dot or a space at the end
        { "Album ", false, true },
        { ".hidden", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutputFileSystem::allowsName (Kind::fat, c.name), c.onFat);
        EXPECT_EQ (OutputFileSystem::allowsName (Kind::exfat, c.name), c.onExfatAndNtfs);
        EXPECT_EQ (OutputFileSystem::allowsName (Kind::ntfs, c.name), c.onExfatAndNtfs);
        // Kind::other must take even the names the rest refuse, or outputs on ordinary Linux file
        // systems would be turned away.
        EXPECT_TRUE (OutputFileSystem::allowsName (Kind::other, c.name));
    }
}

TEST (OutputFileSystem, OnlyFatHasASizeLimit)
{
    // One byte short of 4 GiB, the most a 32-bit size can hold.
    EXPECT_EQ (OutputFileSystem::largestFile (Kind::fat), 4294967295LL);

    // A negative result means no limit, so a caller must test the sign before comparing a size
    // with it.
    for (const auto kind : { Kind::exfat, Kind::ntfs, Kind::other })
        EXPECT_LT (OutputFileSystem::largestFile (kind), 0);
}

TEST (OutputFileSystem, TestKindAppliesToThatFolderOnly)
{
    TemporaryFolder folder;
    const auto stick = FilePath::fromText (folder.getChildFile ("stick").getFullPathName());
    const auto beside = FilePath::fromText (folder.get().getFullPathName());
    ASSERT_TRUE (folder.getChildFile ("stick").createDirectory());

    // Taken before anything is set, so the checks below hold whatever the folder really lies on.
    const auto actual = OutputFileSystem::of (stick);
#if ! JUCE_WINDOWS
    // The test folders are on the system's own file systems.
    ASSERT_EQ (actual, Kind::other);
#endif

    OutputFileSystem::setKindForTests (stick, Kind::fat);
    EXPECT_EQ (OutputFileSystem::of (stick), Kind::fat);
    // The parent must not inherit the kind set on a folder inside it.
    EXPECT_EQ (OutputFileSystem::of (beside), actual);

    // Setting Kind::other ends the pretence: of() must answer as it did at first.
    OutputFileSystem::setKindForTests (stick, Kind::other);
    EXPECT_EQ (OutputFileSystem::of (stick), actual);
}

TEST (OutputFileSystem, TemporaryOutputRefusesSuchANameBeforeMakingAnything)
{
    TemporaryFolder folder;
    const auto stick = FilePath::fromText (folder.get().getFullPathName());
    OutputFileSystem::setKindForTests (stick, Kind::fat);

    // Both ways of creating are tried, since the name has to be refused even when the file would
    // have no visible name while it is written.
    for (const bool unnamedFiles : { true, false })
    {
        SCOPED_TRACE (unnamedFiles ? "unnamed" : "named");
        TemporaryOutput::setUnnamedFilesAllowed (unnamedFiles);

        {
            TemporaryOutput output (stick.getChild ("Live: 1999.wav"));
            EXPECT_EQ (output.create(), TemporaryOutput::CreateResult::nameNotAllowed);
            // Looked at while the output still exists, so a file it made and would remove later
            // could not go unnoticed.
            EXPECT_EQ (folder.listNames(), juce::StringArray());
        }

        // The same folder takes a name FAT allows, which shows that the colon caused the refusal
        // and not the folder. This output is never committed, and the next round again expects an
        // empty folder.
        TemporaryOutput output (stick.getChild ("a b.wav"));
        EXPECT_EQ (output.create(), TemporaryOutput::CreateResult::created);
    }

    TemporaryOutput::setUnnamedFilesAllowed (true);
    OutputFileSystem::setKindForTests (stick, Kind::other);
}
