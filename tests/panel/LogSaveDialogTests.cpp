/*
 * Checks how the log's save dialog talks to zenity and kdialog, and how the text reaches the disk.
 * Outside Windows, two tests compare the argument lists sent to the programs and the exit code and
 * output that come back, which DialogProgram::parseAnswer and then fileToWrite turn into an
 * Answer. The last test writes real files in a temporary folder through writeAtomically. No dialog
 * is opened.
 */
#include "LogSaveDialog.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using Kind = LogSaveDialog::Answer::Kind;
}

#if ! JUCE_WINDOWS
TEST (LogSaveDialog, ArgumentsOfferTheLogFileAndAskBeforeReplacing)
{
    const juce::File file ("/home/someone/sondrel-log.txt");
    const auto title = juce::String (juce::CharPointer_UTF8 ("保存日志"));

    EXPECT_EQ (LogSaveDialog::zenityArguments ("/usr/bin/zenity", title, file),
               (juce::StringArray { "/usr/bin/zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=" + title, "--filename=/home/someone/sondrel-log.txt" }));
    EXPECT_EQ (LogSaveDialog::kdialogArguments ("/usr/bin/kdialog", title, file),
               (juce::StringArray { "/usr/bin/kdialog", "--getsavefilename", "/home/someone/sondrel-log.txt", "*.txt", "--title", title }));

    EXPECT_EQ (LogSaveDialog::getDefaultFile().getFileName(), "sondrel-log.txt");
    EXPECT_EQ (LogSaveDialog::getDefaultFile().getParentDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

TEST (LogSaveDialog, AnswersAreReadByExitCodeAndLine)
{
    struct Case
    {
        const char* name;
        int exitCode;
        std::string output;
        Kind kind;
        const char* path;
    };

    // The exit code decides first: 1 is a cancel, while 255 and -1 are failures even when a path
    // was printed. With code 0, "Gtk-Message: mapped\n/tmp/log.txt\n" gives /tmp/log.txt, but
    // "/home/someone/\n" ends in a slash, names no file and counts as cancelled.
    const Case cases[] = {
        { "a file", 0, "/home/someone/log.txt\n", Kind::chosen, "/home/someone/log.txt" },
        { "no final line break, not ASCII", 0, "/音乐/日志 1.txt", Kind::chosen, "/音乐/日志 1.txt" },
        { "a stray message first", 0, "Gtk-Message: mapped\n/tmp/log.txt\n", Kind::chosen, "/tmp/log.txt" },
        { "cancelled", 1, "", Kind::cancelled, "" },
        { "nothing that is a file", 0, "/home/someone/\n", Kind::cancelled, "" },
        { "the program failed", 255, "", Kind::failed, "" },
        { "killed", -1, "/tmp/log.txt\n", Kind::failed, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto answer = LogSaveDialog::fileToWrite (DialogProgram::parseAnswer (c.exitCode, c.output));
        EXPECT_EQ (answer.kind, c.kind);
        // A default juce::File has an empty path, so the rows with path "" also check that no file
        // comes along with a cancelled or failed answer.
        EXPECT_EQ (answer.file.getFullPathName(), juce::String (juce::CharPointer_UTF8 (c.path)));
    }
}
#endif

TEST (LogSaveDialog, WritingReplacesTheFileWholeOrLeavesItAsItWas)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("sondrel-log.txt");
    const auto text = juce::String (juce::CharPointer_UTF8 ("\n/音乐/a.flac    =>    /音乐/a_44100_16_2.wav\nall done!"));

    // New, then over a longer file: exactly the text, as UTF-8, no temporary left.
    EXPECT_TRUE (LogSaveDialog::writeAtomically (file, text).wasOk());
    // Three copies make the old content longer than the new, so a write that did not cut the file
    // would leave a tail.
    ASSERT_TRUE (file.replaceWithText (text + text + text));
    EXPECT_TRUE (LogSaveDialog::writeAtomically (file, text).wasOk());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), text);
    EXPECT_EQ ((size_t) bytes.getSize(), text.getNumBytesAsUTF8());
    EXPECT_EQ (folder.listNames(), juce::StringArray { "sondrel-log.txt" });

    // A folder in the way, or no folder: an error that names the path, and
    // nothing written or left behind.
    const auto inTheWay = folder.getChildFile ("a folder");
    ASSERT_TRUE (inTheWay.createDirectory());
    for (const auto& target : { inTheWay, folder.getChildFile ("gone").getChildFile ("log.txt") })
    {
        const auto result = LogSaveDialog::writeAtomically (target, text);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (folder.get().getFullPathName())) << result.getErrorMessage();
    }
    EXPECT_TRUE (inTheWay.isDirectory());
    // "gone" is not in the list: a missing parent folder is reported, not created.
    EXPECT_EQ (folder.listNames(), (juce::StringArray { "a folder", "sondrel-log.txt" }));
}
