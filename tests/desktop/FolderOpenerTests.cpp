#include "FolderOpener.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

// xdg-open, gio and the file managers are for Linux; Windows opens a folder
// with ShellExecute.
#if ! JUCE_WINDOWS
#include <cstdlib>

namespace
{
/** A folder name that a shell would run as a command. */
const juce::String hostileName ("$(echo pwned>PWNED)");

/** Fake programs in a PATH of their own, an output folder with a hostile
    name, and the test's current folder in the same place, where a shell
    would have written PWNED. */
class FolderOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bin = root.getChildFile ("bin");
        ASSERT_TRUE (bin.createDirectory());
        folder = root.getChildFile ("out").getChildFile (hostileName);
        ASSERT_TRUE (folder.createDirectory());

        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        oldFolder = juce::File::getCurrentWorkingDirectory();
        ::setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        ASSERT_TRUE (root.get().setAsCurrentWorkingDirectory());
    }

    void TearDown() override
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        oldFolder.setAsCurrentWorkingDirectory();
    }

    /** A program that writes its arguments, one a line, to NAME.args beside
        itself (whole or not at all), and nothing else. */
    juce::File addFakeProgram (const juce::String& name, bool executable = true) const
    {
        const auto program = bin.getChildFile (name);
        program.replaceWithText ("#!/bin/sh\n"
                                 "printf '%s\\n' \"$@\" > \"$0.args.tmp\" && /bin/mv \"$0.args.tmp\" \"$0.args\"\n",
                                 false,
                                 false,
                                 "\n");
        program.setExecutePermission (executable);
        return program;
    }

    /** Waits for the program to have written its arguments. */
    static juce::StringArray argumentsRecordedBy (const juce::File& program)
    {
        const auto record = program.getSiblingFile (program.getFileName() + ".args");

        // Only a limit for a program that never ran, far beyond any start.
        for (int i = 0; i < 2000 && ! record.existsAsFile(); ++i)
            juce::Thread::sleep (10);

        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings (false);
        return lines;
    }

    bool shellRanTheName() const
    {
        return root.get().findChildFiles (juce::File::findFiles, true, "PWNED").size() > 0;
    }

    TemporaryFolder root;
    juce::File bin, folder;
    juce::String oldPath;
    juce::File oldFolder;
};
} // namespace

TEST_F (FolderOpenerTest, FirstProgramFoundIsChosen)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> installed;
        std::vector<const char*> notExecutable;
        juce::StringArray expected; // "@" is the program's path, "#" the folder's
    };

    const Case cases[] = {
        { "xdg-open before everything", { "xdg-open", "gio", "nautilus" }, {}, { "@xdg-open", "#" } },
        { "gio without xdg-open", { "gio", "thunar" }, {}, { "@gio", "open", "#" } },
        { "a file manager without either", { "pcmanfm" }, {}, { "@pcmanfm", "#" } },
        { "a file that cannot be run is no program", { "dolphin" }, { "xdg-open" }, { "@dolphin", "#" } },
        { "nothing installed", {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bin.deleteRecursively();
        ASSERT_TRUE (bin.createDirectory());
        for (const auto* name : c.installed)
            addFakeProgram (name);
        for (const auto* name : c.notExecutable)
            addFakeProgram (name, false);

        juce::StringArray expected;
        for (const auto& argument : c.expected)
            expected.add (argument == "#"             ? folder.getFullPathName()
                          : argument.startsWith ("@") ? bin.getChildFile (argument.substring (1)).getFullPathName()
                                                      : argument);

        const auto commands = FolderOpener::commandsFor (folder);
        EXPECT_EQ (commands.isEmpty() ? juce::StringArray() : commands.getFirst(), expected);
    }
}

TEST_F (FolderOpenerTest, HostileFolderNameReachesTheProgramAsOneArgument)
{
    struct Case
    {
        const char* program;
        juce::StringArray arguments; // "#" is the folder's path
    };

    const Case cases[] = {
        { "xdg-open", { "#" } },
        { "gio", { "open", "#" } },
        { "nautilus", { "#" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        bin.deleteRecursively();
        ASSERT_TRUE (bin.createDirectory());
        const auto program = addFakeProgram (c.program);

        ASSERT_EQ (FolderOpener::open (folder), FolderOpener::Outcome::started);

        juce::StringArray expected (c.arguments);
        expected.set (expected.indexOf ("#"), folder.getFullPathName());
        EXPECT_EQ (argumentsRecordedBy (program), expected);
        EXPECT_FALSE (shellRanTheName());
    }
}

TEST_F (FolderOpenerTest, NoProgramIsSaidSoAndNothingRuns)
{
    EXPECT_EQ (FolderOpener::open (folder), FolderOpener::Outcome::noProgram);
    EXPECT_FALSE (shellRanTheName());
    EXPECT_EQ (FolderOpener::open (root.getChildFile ("not there")), FolderOpener::Outcome::notAFolder);
}
#endif
