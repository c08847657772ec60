#include "ByteTree.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

// The Slurm recipe's scripts, run as sbatch and the final pass run them but
// with no Slurm: the array task's number is set by hand and a stand-in for
// sbatch keeps what it was asked.
namespace
{
// Ends in a slash so that a script's name can be appended as it is.
const std::string scripts = std::string (SONDREL_SOURCE_DIR) + "/scripts/slurm/";

// How a child ended. The status stays -1 if it could not be started; otherwise it is the exit
// status, or 128 plus the signal that killed it, as a shell reports it.
struct Run
{
    int status = -1;
    std::string output; // standard output and error
};

/** `program` with `arguments`, in `folder`, with the environment of the
    test less what Slurm or the scripts read, plus `variables`. */
Run run (const std::string& program, const std::vector<std::string>& arguments, const std::string& folder, const std::map<std::string, std::string>& variables = {})
{
    // The process id keeps test programs running side by side apart, and the counter keeps this
    // one's runs apart.
    static std::atomic<int> runs { 0 };
    const auto outputFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString()
                            + "/sondrel-slurm-run-" + std::to_string (::getpid()) + "-" + std::to_string (++runs);

    // argv will point into these strings, so args must be complete before the pointers are taken
    // and outlive the spawn.
    std::vector<std::string> args { program };
    args.insert (args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // A test started inside a Slurm job would otherwise hand its own task number to the scripts.
    // PATH is dropped because it is set anew below, which avoids two entries of that name.
    std::vector<std::string> env;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "SLURM_", 6) != 0 && std::strncmp (*e, "SONDREL_", 8) != 0 && std::strncmp (*e, "PATH=", 5) != 0)
            env.emplace_back (*e);
    const auto programFolder = juce::File (SONDREL_CONVERT).getParentDirectory().getFullPathName().toStdString();
    env.push_back ("PATH=" + folder + "/bin:" + programFolder + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString());
    for (const auto& [key, value] : variables)
        env.push_back (key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error duplicates the descriptor already opened for output, so both share one file
    // position and neither overwrites the other. This has to follow the open of descriptor 1.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np (&actions, folder.c_str());

    Run result;
    pid_t pid = -1;
    // The program is looked up on the test's own PATH, not on the one in envp, which only the
    // child sees. Scripts are given by full path, so this matters for shellcheck alone.
    const auto started = posix_spawnp (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (! started)
        return result;

    int status = 0;
    // A signal to the test can interrupt the wait; without the retry the child would be left
    // unreaped and status would still be 0.
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    result.status = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    result.output = ByteTree::read (outputFile);
    ::unlink (outputFile.c_str());
    return result;
}

// Only lines ended by a newline count: "a\nb" gives just "a". A journal line cut short by a kill
// is therefore not counted.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;

    for (auto end = text.find ('\n'); end != std::string::npos; start = end + 1, end = text.find ('\n', start))
        lines.push_back (text.substr (start, end - start));

    return lines;
}

/** A short tone, 44.1 kHz stereo: converted to the default mono. */
std::string toneBytes (const ByteTree& tree)
{
    const juce::File seed (tree / "seed.wav");

    {
        // The inner scope destroys the writer before the file is read back, so that the header and
        // the buffered samples are complete on disk.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (seed.createOutputStream().release(), 44100, 2, 16, {}, 0));
        // 4410 frames are a tenth of a second at 44.1 kHz, the length the first test expects of a
        // converted file.
        juce::AudioBuffer<float> buffer (2, 4410);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (i * 0.1));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    const auto bytes = ByteTree::read (seed.getFullPathName().toStdString());
    // Removed so that it does not turn up when a test lists the tree's names.
    seed.deleteFile();
    return bytes;
}

/** A script of the test's own in the folder's bin/, first on the scripts'
    PATH. */
void writeProgram (const ByteTree& tree, const std::string& name, const std::string& text)
{
    tree.makeFolder ("bin");
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE (tree.write ("bin/" + name, text));
    ::chmod ((tree / ("bin/" + name)).c_str(), 0755);
}

/** Stands in for sbatch: keeps each call's arguments, NUL-separated, in
    bin/call-1, bin/call-2, and answers as --parsable does. */
void writeSbatch (const ByteTree& tree)
{
    // The first call finds no call-1, writes it and answers "17;trial", a job number with a
    // cluster name after it; submit.sh must keep only the 17. Later calls write call-2 and answer
    // 18, so a third would replace the second's record.
    writeProgram (tree, "sbatch", "#!/bin/sh\n"
                                  "calls=${0%/*}/call\n"
                                  "if [ -e \"$calls-1\" ]; then printf '%s\\0' \"$@\" > \"$calls-2\"; echo 18;\n"
                                  "else printf '%s\\0' \"$@\" > \"$calls-1\"; echo '17;trial'; fi\n");
}

// Splits at the NUL that ends each argument, so spaces and newlines within an argument survive.
std::vector<std::string> callOf (const ByteTree& tree, int number)
{
    std::vector<std::string> arguments;
    const auto bytes = ByteTree::read (tree / ("bin/call-" + std::to_string (number)));

    for (size_t start = 0, end = bytes.find ('\0'); end != std::string::npos; start = end + 1, end = bytes.find ('\0', start))
        arguments.push_back (bytes.substr (start, end - start));

    return arguments;
}

// Looks for a file of that name and does not check that it can be executed. Empty entries of PATH
// are skipped.
bool isOnPath (const char* program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

// Compares whole arguments, so "--array=0-4" is not found in "--array=0-40".
bool contains (const std::vector<std::string>& items, const std::string& item)
{
    return std::find (items.begin(), items.end(), item) != items.end();
}

// The chunk is named by its number padded to six digits, as in 000003.
size_t journalLines (const ByteTree& tree, const std::string& chunk)
{
    return linesOf (ByteTree::read (tree / ("state/journals/" + chunk + ".jsonl"))).size();
}
} // namespace

TEST (SlurmRecipe, FinalPassRunsAgainOnlyTheChunksThatDidNotEnd)
{
    ByteTree tree;
    const auto tone = toneBytes (tree);

    // Chunks of two: the odd names, whose run is made to fail as if its
    // outputs could not be written; a damaged file, which no run mends;
    // a chunk killed after its first file; a last chunk of one never run.
    const std::vector<std::string> names { "a/1.wav", "b/1.wav", "odd/line\nbreak.wav", "odd/\xe9t\xe9.wav", "damaged.wav", "a/2.wav", "a/3.wav", "b/3.wav", "c/1.wav" };
    // Nine names in twos give chunks 000000 to 000004, the last with c/1.wav alone. The name 1.wav
    // occurs in a, b and c, so the outputs stay apart only if the folders below --base are kept.
    std::string list;
    for (const auto& name : names)
    {
        const auto slash = name.find ('/');
        tree.makeFolder ("archive");
        if (slash != std::string::npos)
            tree.makeFolder ("archive/" + name.substr (0, slash));
        ASSERT_TRUE (tree.write ("archive/" + name, name == "damaged.wav" ? tone.substr (0, tone.size() / 2) : tone));
        // The NUL is appended as a char, since a "\0" literal would add nothing. It lets the name
        // with a newline stay a single entry.
        list += tree / ("archive/" + name) + '\0';
    }
    ASSERT_TRUE (tree.write ("list", list));

    writeSbatch (tree);
    writeProgram (tree, "cannot-write", "#!/bin/sh\nexit 3\n");
    // Passes the first name of its input to the real converter, then kills its own shell, leaving
    // one file of the chunk converted and journalled.
    writeProgram (tree, "killed-after-one", "#!/bin/bash\nhead -z -n 1 | sondrel-convert \"$@\"\nkill -KILL $$\n");

    auto result = run (scripts + "submit.sh", { "-n", "2", "-c", "3", "list", "state", "--base", tree / "archive", "-o", "out", "-j", "1" }, tree.path());
    ASSERT_EQ (result.status, 0) << result.output;
    // Nine files in twos round up to five chunks, and the array job is 17 without the ";trial".
    EXPECT_EQ (result.output, "5 chunks of up to 2 files: array job 17, final pass 18\n");

    // An array of one task per chunk, then the final pass once all ended,
    // each a copy of the script in the state folder.
    const auto state = tree / "state";
    const auto array = callOf (tree, 1);
    EXPECT_TRUE (contains (array, "--array=0-4")) << ::testing::PrintToString (array);
    EXPECT_TRUE (contains (array, "--cpus-per-task=3")) << ::testing::PrintToString (array);
    // The script and the state folder close the command. Both are full paths, although submit.sh
    // was given the relative "state".
    EXPECT_EQ (std::vector<std::string> (array.end() - 2, array.end()), (std::vector<std::string> { state + "/convert-chunk.sh", state }));
    const auto final = callOf (tree, 2);
    // With afterany Slurm starts the pass however the tasks ended; a condition of success would
    // hold it back in the very case it is for.
    EXPECT_TRUE (contains (final, "--dependency=afterany:17")) << ::testing::PrintToString (final);
    EXPECT_EQ (std::vector<std::string> (final.end() - 2, final.end()), (std::vector<std::string> { state + "/final-pass.sh", state }));

    // The tasks, as Slurm would start them (the last one never).
    const auto task = [&] (int number, const std::string& program)
    {
        // An empty program leaves SONDREL_CONVERT unset, so the script falls back on its own
        // choice of converter.
        std::map<std::string, std::string> variables { { "SLURM_ARRAY_TASK_ID", std::to_string (number) } };
        if (! program.empty())
            variables["SONDREL_CONVERT"] = program;
        return run (state + "/convert-chunk.sh", { state }, tree.path(), variables).status;
    };
    EXPECT_EQ (task (0, {}), 0);
    EXPECT_EQ (task (1, "cannot-write"), 3);
    // The damaged file gives 1, not 3: the chunk has ended, and the final pass must leave it
    // alone.
    EXPECT_EQ (task (2, {}), 1);
    EXPECT_EQ (task (3, "killed-after-one"), 128 + SIGKILL);
    // One line for two files: the kill came before the second, b/3.wav.
    EXPECT_EQ (journalLines (tree, "000003"), 1u);

    // Relative settings are the submitter's: the pass runs from elsewhere.
    result = run (state + "/final-pass.sh", { state }, tree / "archive", { { "SONDREL_PAUSE", "0" } });
    // Still 1 with every chunk done, because the damaged file remains unconverted.
    EXPECT_EQ (result.status, 1) << result.output;
    // Chunks 000000 and 000002 ended with 0 and 1 and are not run. 000001 wrote nothing before, so
    // both its files are written now; 000003 finds a/3.wav already there and writes b/3.wav;
    // 000004 has its single file to write.
    const std::vector<std::string> told { "chunks: 5; to run again: 3 (000001 000003 000004)",
                                          "chunk 000001, try 1: exit 0; 2 written, 0 already there",
                                          "chunk 000003, try 1: exit 0; 1 written, 1 already there",
                                          "chunk 000004, try 1: exit 0; 1 written, 0 already there",
                                          "every chunk done; some files not converted, for reasons another run would meet again (see the journals)" };
    EXPECT_EQ (linesOf (result.output), told);
    EXPECT_EQ (ByteTree::read (state + "/final-pass.log"), result.output);
    // A second run would have added lines to the two from the first.
    EXPECT_EQ (journalLines (tree, "000000"), 2u) << "a chunk that ended well ran again";
    EXPECT_EQ (journalLines (tree, "000002"), 2u) << "a chunk with a damaged file ran again";

    // Exactly one output for each file but the damaged one.
    EXPECT_EQ (tree.names ("out"), (std::vector<std::string> { "a", "b", "c", "odd" }));
    EXPECT_EQ (tree.names ("out/a"), (std::vector<std::string> { "1_44100_16_1.wav", "2_44100_16_1.wav", "3_44100_16_1.wav" }));
    EXPECT_EQ (tree.names ("out/b"), (std::vector<std::string> { "1_44100_16_1.wav", "3_44100_16_1.wav" }));
    EXPECT_EQ (tree.names ("out/c"), (std::vector<std::string> { "1_44100_16_1.wav" }));
    EXPECT_EQ (tree.names ("out/odd"), (std::vector<std::string> { "line\nbreak_44100_16_1.wav", "\xe9t\xe9_44100_16_1.wav" }));

    juce::WavAudioFormat wav;
    // The file checked is the one the killed task never reached, so it is the final pass's own
    // work. The reader takes over the stream, and the true has it deleted if no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (tree / "out/b/3_44100_16_1.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4410);
    // The tone was stereo; the default target is mono at the same rate, so the length above stays
    // 4410.
    EXPECT_EQ (reader->numChannels, 1u);

    // Run again, from elsewhere, it finds every chunk ended.
    result = run (state + "/final-pass.sh", { "../state" }, tree / "archive");
    // Nothing is left to run, yet the damaged file still decides the status.
    EXPECT_EQ (result.status, 1);
    EXPECT_EQ (linesOf (result.output).front(), "chunks: 5; to run again: 0");
}

TEST (SlurmRecipe, FinalPassGivesUpWithThreeAndFinishesWhenRunAgain)
{
    ByteTree tree;
    ASSERT_TRUE (tree.write ("1.wav", toneBytes (tree)));
    ASSERT_TRUE (tree.write ("list", tree / "1.wav" + '\0'));
    writeSbatch (tree);
    writeProgram (tree, "cannot-write", "#!/bin/sh\nexit 3\n");

    // Submitted with no -o, so the output is expected beside its input, as the listing at the end
    // shows.
    ASSERT_EQ (run (scripts + "submit.sh", { "list", "state" }, tree.path()).status, 0);
    const auto state = tree / "state";

    // The task never ran; every try of the pass fails as for a full disk.
    auto result = run (state + "/final-pass.sh", { state }, tree.path(), { { "SONDREL_CONVERT", "cannot-write" }, { "SONDREL_TRIES", "2" }, { "SONDREL_PAUSE", "0" } });
    // The status is 3 when chunks remain undone, apart from the 1 for files that another run would
    // not mend.
    EXPECT_EQ (result.status, 3);
    // SONDREL_TRIES of 2 gives two tries, and the chunk is then named as not done.
    const std::vector<std::string> told { "chunks: 1; to run again: 1 (000000)",
                                          "chunk 000000, try 1: exit 3; 0 written, 0 already there",
                                          "chunk 000000, try 2: exit 3; 0 written, 0 already there",
                                          "not done: 000000 (see " + state + "/logs; run the final pass again once mended)" };
    EXPECT_EQ (linesOf (result.output), told);

    // Without the variables the real converter is used, so the same state folder can now be
    // finished.
    result = run (state + "/final-pass.sh", { state }, tree.path());
    EXPECT_EQ (result.status, 0) << result.output;
    EXPECT_EQ (linesOf (result.output).back(), "every chunk done");
    EXPECT_EQ (tree.names(), (std::vector<std::string> { "1.wav", "1_44100_16_1.wav", "bin", "list", "state" }));
}

TEST (SlurmRecipe, RefusesWhatItCannotRunAndSubmitsNothing)
{
    ByteTree tree;
    writeSbatch (tree);
    ASSERT_TRUE (tree.write ("list", tree / "x.wav" + '\0'));
    ASSERT_TRUE (tree.write ("empty", {}));
    // The folder used has an empty chunks folder: enough for submit.sh to refuse it, and for the
    // other scripts to get as far as their own complaints.
    tree.makeFolder ("used");
    tree.makeFolder ("used/chunks");

    // A script, its arguments, a part of the message it must give and, where needed, extra
    // environment. The default for variables lets most rows leave it out.
    struct Case
    {
        std::string script;
        std::vector<std::string> arguments;
        std::string told;
        std::map<std::string, std::string> variables {};
    };

    const std::vector<Case> cases {
        { "submit.sh", { "list" }, "usage: submit.sh" },
        { "submit.sh", { "-n", "0", "list", "state" }, "usage: submit.sh" },
        { "submit.sh", { "-p", "x", "list", "state" }, "usage: submit.sh" },
        { "submit.sh", { "-c", "", "list", "state" }, "usage: submit.sh" },
        { "submit.sh", { "empty", "state-1" }, "the list is empty" },
        { "submit.sh", { "list", "used" }, "already holds a list's chunks" },
        { "convert-chunk.sh", { "used" }, "no chunk number" },
        { "convert-chunk.sh", { "used", "7" }, "no chunk 000007 in " + tree / "used" },
        { "final-pass.sh", { "list" }, "holds no chunks" },
        { "final-pass.sh", { "used" }, "SONDREL_TRIES must be a count", { { "SONDREL_TRIES", "0" } } },
    };

    for (const auto& c : cases)
    {
        const auto result = run (scripts + c.script, c.arguments, tree.path(), c.variables);
        // Refusals have their own status, 2, distinct from the 0, 1 and 3 that tell how a run
        // went.
        EXPECT_EQ (result.status, 2) << c.script << " " << ::testing::PrintToString (c.arguments);
        EXPECT_NE (result.output.find (c.told), std::string::npos) << result.output;
    }

    EXPECT_EQ (tree.names ("bin"), (std::vector<std::string> { "sbatch" })) << "sbatch was called";
}

TEST (SlurmRecipe, ScriptsPassShellcheck)
{
    // Skipped rather than failed, so the tests can run on a machine without it.
    if (! isOnPath ("shellcheck"))
        GTEST_SKIP() << "shellcheck is not installed";

    const auto checked = run ("shellcheck", { scripts + "submit.sh", scripts + "convert-chunk.sh", scripts + "final-pass.sh" }, scripts);
    EXPECT_EQ (checked.status, 0) << checked.output;
}
