#include "ScopedTmpfs.h"
#include "TemporaryFolder.h"
#include "ToneFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <rapidjson/document.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
bool isOnPath (const char* program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

/** GNU parallel, run from `folder` with an argument vector and the folder
    of the sondrel-convert under test first on PATH; its exit status, its
    standard output and error in `messages`. */
int runParallel (const std::vector<std::string>& arguments, const juce::File& folder, juce::String& messages)
{
    const auto messagesFile = folder.getSiblingFile (folder.getFileName() + "-parallel-messages");

    std::vector<std::string> args { "parallel" };
    args.insert (args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const auto programFolder = juce::File (SONDREL_CONVERT).getParentDirectory().getFullPathName().toStdString();
    std::vector<std::string> env;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "PATH=", 5) == 0)
            env.push_back ("PATH=" + programFolder + ":" + (*e + 5));
        else
            env.emplace_back (*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, messagesFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());

    pid_t pid = -1;
    const auto started = posix_spawnp (&pid, "parallel", &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (! started)
        return -1;

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    messages = messagesFile.loadFileAsString();
    messagesFile.deleteFile();
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

/** The joblog's exit value for each of its lines, by the job's number:
    the last line of a job that was run again. */
std::map<int, int> exitValuesOf (const juce::File& joblog)
{
    std::map<int, int> values;
    auto lines = juce::StringArray::fromLines (joblog.loadFileAsString());
    lines.removeEmptyStrings();

    for (int i = 1; i < lines.size(); ++i) // the first line names the columns
    {
        const auto columns = juce::StringArray::fromTokens (lines[i], "\t", "");
        values[columns[0].getIntValue()] = columns[6].trim().getIntValue();
    }

    return values;
}
} // namespace

TEST (ParallelRecipe, RetriesOnlyWhatCouldNotBeWrittenAndResumesIt)
{
    ASSERT_TRUE (isOnPath ("parallel")) << "GNU parallel is missing: ./scripts/setup.sh installs it";

    TemporaryFolder folder;

    // Four chunks of two: plain files; one with a damaged file, which no
    // retry mends; one with a file whose folder refuses writes, even root's.
    ScopedTmpfs readOnly (folder.getChildFile ("readonly"), "size=1m");
    if (! readOnly.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    writeTone (folder.getChildFile ("readonly/x.wav"), 0.2);
    ASSERT_TRUE (readOnly.setReadOnly (true));

    for (const auto* name : { "a/1.wav", "a/2.wav", "a/3.wav", "a/4.wav", "a/5.wav", "a/6.wav" })
        writeTone (folder.getChildFile (name), 0.2);

    juce::MemoryBlock bytes;
    folder.getChildFile ("a/1.wav").loadFileAsData (bytes);
    folder.getChildFile ("a/damaged.wav").replaceWithData (bytes.getData(), bytes.getSize() / 2);

    std::string list;
    for (const auto* name : { "a/1.wav", "a/2.wav", "a/3.wav", "a/damaged.wav", "readonly/x.wav", "a/4.wav", "a/5.wav", "a/6.wav" })
        list += std::string (name) + '\0';
    folder.getChildFile ("list").replaceWithData (list.data(), list.size());

    // The README's line, with this machine as its only host and chunks of
    // two.
    const std::vector<std::string> recipe { "-0", "-a", "list", "-n", "2", "-j1", "--sshlogin", ":", "--retries", "3", "--joblog", "jobs.log" };
    const std::string command = "sondrel-convert --journal journal-$(hostname).jsonl -- {}; e=$?; [ $e = 1 ] || exit $e";

    auto arguments = recipe;
    arguments.push_back (command);
    juce::String messages;

    // One job failed, after its retries: the one whose output could not be
    // written; the damaged file's is not one.
    EXPECT_EQ (runParallel (arguments, folder.get(), messages), 1) << messages;
    EXPECT_EQ (exitValuesOf (folder.getChildFile ("jobs.log")), (std::map<int, int> { { 1, 0 }, { 2, 0 }, { 3, 3 }, { 4, 0 } })) << folder.getChildFile ("jobs.log").loadFileAsString();
    EXPECT_TRUE (messages.contains ("1 output could not be written")) << messages;

    // Once the folder takes writes, the same line resumes the failed job
    // alone.
    ASSERT_TRUE (readOnly.setReadOnly (false));
    arguments = recipe;
    arguments.push_back ("--resume-failed");
    arguments.push_back (command);
    EXPECT_EQ (runParallel (arguments, folder.get(), messages), 0) << messages;
    EXPECT_EQ (exitValuesOf (folder.getChildFile ("jobs.log")), (std::map<int, int> { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } }));
    EXPECT_TRUE (messages.contains ("readonly/x.wav    =>    ")) << messages;
    EXPECT_FALSE (messages.contains ("a/1.wav")) << "a job that succeeded ran again: " << messages;

    // Every try left its lines in the journal: the last word on each file
    // is what became of it.
    const auto journals = folder.get().findChildFiles (juce::File::findFiles, false, "journal-*.jsonl");
    ASSERT_EQ (journals.size(), 1);
    auto journal = juce::StringArray::fromLines (journals[0].loadFileAsString());
    journal.removeEmptyStrings();
    std::map<juce::String, juce::String> lastOutcome;

    for (const auto& line : journal)
    {
        rapidjson::Document json;
        json.Parse (line.toRawUTF8());
        ASSERT_FALSE (json.HasParseError()) << line;
        lastOutcome[juce::String (json["input"].GetString()).replace (folder.get().getFullPathName() + "/", {})] = json["outcome"].GetString();
    }

    EXPECT_EQ (lastOutcome, (std::map<juce::String, juce::String> { { "a/1.wav", "written" }, { "a/2.wav", "written" }, { "a/3.wav", "written" }, { "a/damaged.wav", "not-converted" }, { "readonly/x.wav", "written" }, { "a/4.wav", "exists" }, { "a/5.wav", "written" }, { "a/6.wav", "written" } }));
    EXPECT_TRUE (folder.getChildFile ("readonly/x_44100_16_1.wav").existsAsFile());
}
