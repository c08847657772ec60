/*
 * Runs SettingsFile against real files in temporary folders. The reading tests put content or an
 * odd kind of file in place, call load(), and then look at the values through getters that take a
 * default and a range. The writing tests set values, save, and read them back through a second
 * object, so that what is checked comes from the disk and not from memory. The rest covers where
 * the file belongs on each platform and what a failed save leaves behind.
 */
#include "ScopedTmpfs.h"
#include "SettingKeys.h"
#include "SettingsFile.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace
{
constexpr int defaultRate = 44100;
constexpr int defaultBits = 16;
const juce::String defaultFolder ("/default");

// The three settings that the table of damaged files looks at, two numbers and a text.
struct Read
{
    int rate;
    int bits;
    juce::String folder;
};

Read readBack (const SettingsFile& settings)
{
    // The ranges matter as much as the defaults: a stored bit depth of 0 lies outside 1 to 64, so
    // 16 is expected instead.
    return { settings.getInt (SettingKeys::sampleRate, defaultRate, 1, 1000000),
             settings.getInt (SettingKeys::bitDepth, defaultBits, 1, 64),
             settings.getString (SettingKeys::addFolder, defaultFolder) };
}
} // namespace

// Whatever is in the settings file's place, reading it never fails the
// program: what is not ours gives the defaults, member by member.
TEST (SettingsFile, DamagedAndForeignFilesGiveTheDefaults)
{
    struct Case
    {
        const char* name;
        std::string content;
        // What load() must return. It is true for any object that parses, even if no member is of
        // use, as with the wrong types below, and false when the content as a whole is refused.
        bool usable;
        Read expected;
    };

    // The first 20 characters end just after 48000, so the truncated row holds a complete number,
    // and still the default rate is expected: nothing is taken from a text that does not parse.
    const std::string valid = R"({"sampleRate": 48000, "bitDepth": 24, "addFolder": "/music"})";

    // Some rows sit on a particular edge. 4294967320 is 2^32 + 24, which would pass as a bit depth
    // of 24 if cut to 32 bits. 24.0 is not accepted as a whole number. The row padded with 100 KiB
    // of spaces would be valid JSON, so only its size can refuse it. Strings with a NUL inside are
    // given a length, as the constructor would otherwise stop at the first NUL.
    const Case cases[] = {
        { "ours", valid, true, { 48000, 24, "/music" } },
        { "empty", "", false, { defaultRate, defaultBits, defaultFolder } },
        { "blank", " \n\t\n", false, { defaultRate, defaultBits, defaultFolder } },
        { "truncated in a value", valid.substr (0, 20), false, { defaultRate, defaultBits, defaultFolder } },
        { "truncated before the end", valid.substr (0, valid.size() - 1), false, { defaultRate, defaultBits, defaultFolder } },
        { "text after the object", valid + " {}", false, { defaultRate, defaultBits, defaultFolder } },
        { "binary", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, { defaultRate, defaultBits, defaultFolder } },
        { "a NUL inside", std::string ("{\"sampleRate\": 4\0"
                                       "8000}",
                                       19),
          false,
          { defaultRate, defaultBits, defaultFolder } },
        { "an array", "[48000, 24]", false, { defaultRate, defaultBits, defaultFolder } },
        { "a bare number", "48000", false, { defaultRate, defaultBits, defaultFolder } },
        { "a bare text", "\"48000\"", false, { defaultRate, defaultBits, defaultFolder } },
        { "null", "null", false, { defaultRate, defaultBits, defaultFolder } },
        { "comments", "// settings\n" + valid, false, { defaultRate, defaultBits, defaultFolder } },
        { "invalid UTF-8", "{\"addFolder\": \"/m\xff\xfeusic\", \"sampleRate\": 48000}", false, { defaultRate, defaultBits, defaultFolder } },
        // Another program's object: nothing of ours in it.
        { "another shape", R"({"window": {"width": 800}, "recent": ["/a.wav"]})", true, { defaultRate, defaultBits, defaultFolder } },
        { "wrong types",
          R"({"sampleRate": "48000", "bitDepth": 24.0, "addFolder": 7})",
          true,
          { defaultRate, defaultBits, defaultFolder } },
        { "nested and booleans", R"({"sampleRate": {"value": 48000}, "bitDepth": true, "addFolder": null})", true, { defaultRate, defaultBits, defaultFolder } },
        { "huge and out of range",
          R"({"sampleRate": 99999999999999999999999, "bitDepth": 4294967320, "addFolder": "/music"})",
          true,
          { defaultRate, defaultBits, "/music" } },
        { "negative and zero", R"({"sampleRate": -48000, "bitDepth": 0})", true, { defaultRate, defaultBits, defaultFolder } },
        { "a number past what doubles hold", R"({"sampleRate": 1e400})", false, { defaultRate, defaultBits, defaultFolder } },
        { "a text too long to be a path", "{\"addFolder\": \"/" + std::string (20000, 'a') + "\", \"bitDepth\": 24}", true, { defaultRate, 24, defaultFolder } },
        { "too large to be ours", valid + std::string (100 * 1024, ' '), false, { defaultRate, defaultBits, defaultFolder } },
        { "the same key twice, the last kept", R"({"bitDepth": 8, "bitDepth": 24})", true, { defaultRate, 24, defaultFolder } },
        // As an editor may save it.
        { "a byte order mark", "\xef\xbb\xbf" + valid, true, { 48000, 24, "/music" } },
        { "deeply nested", "{\"a\":" + std::string (60000, '[') + "}", false, { defaultRate, defaultBits, defaultFolder } },
    };

    TemporaryFolder folder;
    const auto file = folder.getChildFile ("settings.json");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written as bytes, since some rows hold NULs and invalid UTF-8 that text functions would
        // not carry unchanged.
        ASSERT_TRUE (file.replaceWithData (c.content.data(), c.content.size()));

        SettingsFile settings (file);
        // Values from before never survive a failed read.
        settings.setInt (SettingKeys::sampleRate, 8000);
        EXPECT_EQ (settings.load(), c.usable);

        // The 8000 set before loading is within range and is not the default, so it would show up
        // here if a failed load kept it.
        const auto read = readBack (settings);
        EXPECT_EQ (read.rate, c.expected.rate);
        EXPECT_EQ (read.bits, c.expected.bits);
        EXPECT_EQ (read.folder, c.expected.folder);
    }
}

// Here the trouble is the kind of thing at the path, not its content. load() has to return false
// in each case, and for the pipe and the device it has to return at all.
TEST (SettingsFile, WhatCannotBeReadGivesTheDefaults)
{
    TemporaryFolder folder;

    {
        SCOPED_TRACE ("missing");
        // Neither the file nor the folder it would be in exists.
        SettingsFile settings (folder.getChildFile ("nowhere").getChildFile ("settings.json"));
        EXPECT_FALSE (settings.load());
        EXPECT_EQ (readBack (settings).rate, defaultRate);
    }

    {
        SCOPED_TRACE ("a folder in its place");
        folder.getChildFile ("settings.json").createDirectory();
        SettingsFile settings (folder.getChildFile ("settings.json"));
        EXPECT_FALSE (settings.load());
        EXPECT_EQ (readBack (settings).rate, defaultRate);
    }

#if ! JUCE_WINDOWS
    {
        // Opening a pipe would wait for a writer that never comes.
        SCOPED_TRACE ("a pipe in its place");
        const auto pipe = folder.getChildFile ("pipe.json");
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        SettingsFile settings (pipe);
        EXPECT_FALSE (settings.load());
    }

    {
        SCOPED_TRACE ("a device in its place");
        // /dev/zero never reaches an end, so reading until the end of the file would not finish.
        SettingsFile settings (juce::File ("/dev/zero"));
        EXPECT_FALSE (settings.load());
    }
#endif
}

TEST (SettingsFile, WrittenValuesComeBackAndOthersAreKept)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("settings.json");
    // A newer program's setting, and a value of ours that is about to change.
    file.replaceWithText (R"({"outputFolder": "/out", "sampleRate": 22050, "future": {"a": 1}})");

    {
        SettingsFile settings (file);
        // Loading comes before the changes, so that outputFolder, which this test never sets, is
        // in memory when save() writes the file anew.
        ASSERT_TRUE (settings.load());
        settings.setInt (SettingKeys::sampleRate, 96000);
        // A window on a screen left of the main one has a negative position, so the sign must
        // survive.
        settings.setInt (SettingKeys::windowX, -1200);
        // A character outside ASCII, a quote and a backslash: the last two need escaping in JSON
        // and must come back as single characters.
        settings.setString (SettingKeys::addFolder, juce::String::fromUTF8 ("/home/\xe5\xb8\x83\"quoted\"\\back"));
        ASSERT_TRUE (settings.save());
    }

    SettingsFile again (file);
    ASSERT_TRUE (again.load());
    // The defaults given here differ from the stored values, so a setting that was lost cannot
    // pass as found.
    EXPECT_EQ (again.getInt (SettingKeys::sampleRate, 0, 1, 1000000), 96000);
    EXPECT_EQ (again.getInt (SettingKeys::windowX, 0, -100000, 100000), -1200);
    EXPECT_EQ (again.getString (SettingKeys::addFolder, {}), juce::String::fromUTF8 ("/home/\xe5\xb8\x83\"quoted\"\\back"));
    EXPECT_EQ (again.getString ("outputFolder", {}), "/out");
    // Only numbers and texts are ours to keep.
    EXPECT_FALSE (file.loadFileAsString().contains ("future"));
}

#if ! JUCE_WINDOWS
// linuxFile() takes the configured folder and the home folder as arguments, so its rules are
// checked without touching the environment. Only getDefaultFile() needs the variable changed, and
// it is put back at the end.
TEST (SettingsFile, LinuxPlaceFollowsXdgConfigHome)
{
    const juce::File home ("/home/user");
    EXPECT_EQ (SettingsFile::linuxFile ({}, home).getFullPathName(), "/home/user/.config/sondrel/settings.json");
    EXPECT_EQ (SettingsFile::linuxFile ("/xdg/config", home).getFullPathName(), "/xdg/config/sondrel/settings.json");
    // A relative value is to be ignored.
    EXPECT_EQ (SettingsFile::linuxFile ("relative/config", home).getFullPathName(), "/home/user/.config/sondrel/settings.json");
    // The tilde is expanded by a shell, not by the file system, so this value counts as relative
    // too.
    EXPECT_EQ (SettingsFile::linuxFile ("~/config", home).getFullPathName(), "/home/user/.config/sondrel/settings.json");

    // The session's own value.
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset variable and an empty one both read as an empty string above; this tells them
    // apart, so that an unset one is not put back as empty.
    const auto wasSet = std::getenv ("XDG_CONFIG_HOME") != nullptr;
    ::setenv ("XDG_CONFIG_HOME", "/tmp/elsewhere", 1);
    EXPECT_EQ (SettingsFile::getDefaultFile().getFullPathName(), "/tmp/elsewhere/sondrel/settings.json");
    ::unsetenv ("XDG_CONFIG_HOME");
    // Without the variable, the place falls back to .config in the user's home.
    EXPECT_EQ (SettingsFile::getDefaultFile(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/sondrel/settings.json"));
    if (wasSet)
        ::setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
}
#else
TEST (SettingsFile, WindowsPlaceIsInAppData)
{
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    // Without APPDATA there is no path to compare with, so the test stops here.
    ASSERT_TRUE (appData.isNotEmpty());
    EXPECT_EQ (SettingsFile::getDefaultFile(), juce::File (appData).getChildFile ("Sondrel").getChildFile ("settings.json"));
}
#endif

// A write replaces the whole file at once or leaves the old one: never a
// half-written file, never a temporary file left next to it.
TEST (SettingsFile, WritingReplacesTheFileWhole)
{
    TemporaryFolder folder;
    // The "sondrel" folder does not exist yet, which makes the first save create it.
    const auto file = folder.getChildFile ("sondrel").getChildFile ("settings.json");

    SettingsFile settings (file);
    settings.setInt (SettingKeys::sampleRate, 48000);
    // The folder is made on the first write.
    ASSERT_TRUE (settings.save());

    // What a crash left in the middle of a write goes with the next one;
    // another copy's write, just begun, stays.
    const auto crashed = file.getSiblingFile (".settings.json.0123456789abcdef.tmp");
    // Both leftovers follow the same name pattern and hold half an object; only their age differs.
    const auto writing = file.getSiblingFile (".settings.json.fedcba9876543210.tmp");
    crashed.replaceWithText ("{\"sampleRate\": 4");
    writing.replaceWithText ("{\"sampleRate\": 8");
    // Two days old, so this one counts as abandoned, while the other keeps the time of its
    // creation a moment ago.
    crashed.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2));

    settings.setInt (SettingKeys::sampleRate, 96000);
    ASSERT_TRUE (settings.save());
    EXPECT_FALSE (crashed.exists());
    EXPECT_TRUE (writing.exists());
    // Removed by hand because it was meant to stay, and the counts below expect settings.json
    // alone.
    writing.deleteFile();

    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false).size(), 1);
    // Names with a leading dot are hidden on Linux and left out of the count above, so this one
    // includes them to catch a temporary file.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1) << "a temporary file was left";

    SettingsFile again (file);
    ASSERT_TRUE (again.load());
    EXPECT_EQ (again.getInt (SettingKeys::sampleRate, 0, 1, 1000000), 96000);
}

// The folder cannot be created because a plain file has its name. save() must report this by
// returning false, and the program goes on.
TEST (SettingsFile, AFolderThatCannotBeWrittenIsNoError)
{
    TemporaryFolder folder;

    // The settings folder's place taken by a file.
    folder.getChildFile ("sondrel").replaceWithText ("not a folder");
    SettingsFile settings (folder.getChildFile ("sondrel").getChildFile ("settings.json"));
    settings.setInt (SettingKeys::sampleRate, 48000);
    EXPECT_FALSE (settings.save());
}

#if JUCE_LINUX
TEST (SettingsFile, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    TemporaryFolder folder;
    const auto mountPoint = folder.getChildFile ("small");
    // Small enough to be filled quickly: 64 KiB is sixteen blocks of 4096 bytes.
    ScopedTmpfs tmpfs (mountPoint, "size=64k");
    if (! tmpfs.isMounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";

    const auto file = mountPoint.getChildFile ("settings.json");
    SettingsFile settings (file);
    settings.setInt (SettingKeys::sampleRate, 48000);
    ASSERT_TRUE (settings.save());
    // Kept as the exact text, so that both failures below can show that not one character of the
    // old file changed.
    const auto before = file.loadFileAsString();

    // True only if the mount holds a single entry and that entry is the settings file; hidden
    // files and folders count as well.
    const auto onlyTheFile = [&]
    {
        const auto all = mountPoint.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        return all.size() == 1 && all[0] == file;
    };

    {
        SCOPED_TRACE ("the disk full");
        // Filled to the last block.
        {
            // The stream buffers, so a write can succeed with the disk already full. Flushing each
            // block brings the failure out, and the status ends the loop. The inner scope closes
            // the stream before save() is tried.
            juce::FileOutputStream filler (mountPoint.getChildFile ("filler"));
            const std::string block (4096, 'x');
            while (filler.write (block.data(), block.size()) && filler.getStatus().wasOk())
                filler.flush();
        }
        // A value of 8001 characters needs more than one 4096-byte block, so the new content
        // cannot slip into a little space left over.
        settings.setString (SettingKeys::addFolder, "/" + juce::String::repeatedString ("a", 8000));
        EXPECT_FALSE (settings.save());
        EXPECT_EQ (file.loadFileAsString(), before);

        // The filler has to go before the next part, which counts the entries again and expects
        // settings.json alone.
        for (const auto& other : mountPoint.findChildFiles (juce::File::findFiles, false, "*"))
            if (other != file)
                other.deleteFile();
        EXPECT_TRUE (onlyTheFile());
    }

    {
        SCOPED_TRACE ("the file system read-only");
        // If this failed, the save below could succeed and the checks after it would mean nothing,
        // so the test stops here.
        ASSERT_TRUE (tmpfs.setReadOnly (true));
        // Differs from the 48000 on disk, so a write that did get through would change the text
        // compared below.
        settings.setInt (SettingKeys::sampleRate, 96000);
        EXPECT_FALSE (settings.save());
        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_TRUE (onlyTheFile());
        tmpfs.setReadOnly (false);
    }
}
#endif
