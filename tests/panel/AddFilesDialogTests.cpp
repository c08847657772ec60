/*
 * Checks the file and folder dialogs at two levels. The first tests call the functions that build
 * command lines, filters and input lists directly, without starting a process. The later ones put
 * a shell script in the place of the dialog program: a test opens the dialog, waits until the
 * script has recorded its start, then writes an answer and releases it. Results arrive through
 * callbacks, so a test has to run the message loop before it looks at what was delivered. Script
 * and test talk through files in one temporary folder, which has to be reset between two starts.
 */
#include "AddFilesDialog.h"
#include "OutputFolderDialog.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

// zenity and kdialog, their POSIX paths and the process handling are for
// Linux; on Windows the dialog is the system's, through JUCE.
#if ! JUCE_WINDOWS
#include <csignal>
#include <fnmatch.h>
#include <sys/wait.h>

namespace
{
// Goes through CharPointer_UTF8 because a juce::String made from a plain char pointer expects
// ASCII, and the expected title is not.
juce::StringArray lines (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (const auto* item : items)
        result.add (juce::String (juce::CharPointer_UTF8 (item)));
    return result;
}
} // namespace

TEST (AddFilesDialog, ArgumentsAskForSeveralFilesInTheStartFolderWithCaseBlindPatterns)
{
    const juce::StringArray extensions { "wav", "FLAC", "3gp" };
    const juce::File folder ("/home/someone/My Music");
    const auto title = juce::String (juce::CharPointer_UTF8 ("添加音频文件"));

    // The slash after the folder makes zenity open inside it; without one it would open the parent
    // with My Music selected. Each letter becomes a pair, lower case first however the extension
    // was written, and a digit stays as it is: 3gp gives 3[gG][pP].
    EXPECT_EQ (AddFilesDialog::zenityArguments ("/usr/bin/zenity", title, "Audio files", folder, extensions),
               lines ({ "/usr/bin/zenity",
                        "--file-selection",
                        "--multiple",
                        "--separator=\n",
                        "--title=添加音频文件",
                        "--filename=/home/someone/My Music/",
                        "--file-filter=Audio files | *.[wW][aA][vV] *.[fF][lL][aA][cC] *.3[gG][pP]" }));

    // kdialog takes the start folder and the filter by position, and the patterns in brackets
    // after the name. With --separate-output it prints one path per line, as the newline separator
    // makes zenity do.
    EXPECT_EQ (AddFilesDialog::kdialogArguments ("/usr/bin/kdialog", title, "Audio files", folder, extensions),
               lines ({ "/usr/bin/kdialog",
                        "--getopenfilename",
                        "/home/someone/My Music/",
                        "Audio files (*.[wW][aA][vV] *.[fF][lL][aA][cC] *.3[gG][pP])",
                        "--multiple",
                        "--separate-output",
                        "--title",
                        "添加音频文件" }));
}

TEST (AddFilesDialog, ArgumentsKeepTheFilterAndFolderWellFormed)
{
    // The root has its separator already; a bar in the filter's name would
    // split zenity's filter, two semicolons kdialog's.
    const auto zenity = AddFilesDialog::zenityArguments ("zenity", "t", "Audio | files", juce::File ("/"), { "wav" });
    // A separator added without looking would give two slashes here.
    EXPECT_TRUE (zenity.contains ("--filename=/"));
    EXPECT_TRUE (zenity.contains ("--file-filter=Audio / files | *.[wW][aA][vV]"));

    const auto kdialog = AddFilesDialog::kdialogArguments ("kdialog", "t", "Audio;;files (all)", juce::File ("/"), { "wav" });
    EXPECT_EQ (kdialog[2], "/");
    // The two semicolons shrink to one, while the brackets in the name may stay.
    EXPECT_EQ (kdialog[3], "Audio;files (all) (*.[wW][aA][vV])");
}

TEST (AddFilesDialog, FiltersMatchEveryMixOfCase)
{
    // Both dialog programs match shell patterns by case, as fnmatch does
    // without FNM_CASEFOLD; JUCE's own chooser reads its wildcards itself.
    const juce::StringArray extensions { "wav", "MP3", "3gp", "Wav", "m4a" };
    // Wav repeats wav once case is ignored, so five extensions give four patterns.
    EXPECT_EQ (AddFilesDialog::caseBlindPatterns (extensions),
               juce::StringArray ({ "*.[wW][aA][vV]", "*.[mM][pP]3", "*.3[gG][pP]", "*.[mM]4[aA]" }));

    const auto patterns = AddFilesDialog::caseBlindPatterns (extensions);
    const juce::WildcardFileFilter juceFilter (AddFilesDialog::juceChooserWildcards (extensions), "*", {});
    TemporaryFolder folder;

    // Every name goes through both filters, which must agree. A pattern has to match up to the end
    // of the name, so Mixed.Wave and Mixed.Wav.txt fail, and mixedwav fails for want of the dot.
    const std::pair<const char*, bool> names[] = {
        { "Mixed.Wav", true },
        { "mixed.wav", true },
        { "MIXED.WAV", true },
        { "mixed.wAV", true },
        { "Voice.Mp3", true },
        { "voice.mP3", true },
        { "clip.3Gp", true },
        { "song.M4a", true },
        { "notes.txt", false },
        { "Mixed.Wave", false },
        { "Mixed.Wav.txt", false },
        { "mixedwav", false },
        { "voice.mp4", false },
    };

    for (const auto& [name, expected] : names)
    {
        // The name is captured by a copy of its own because C++17 lambdas cannot capture a
        // structured binding directly. fnmatch returns 0 for a match.
        const auto matchedByPattern = std::any_of (patterns.begin(), patterns.end(), [name = name] (const juce::String& pattern)
                                                   { return ::fnmatch (pattern.toRawUTF8(), name, 0) == 0; });
        EXPECT_EQ (matchedByPattern, expected) << name;
        EXPECT_EQ (juceFilter.isFileSuitable (folder.getChildFile (name)), expected) << name;
    }
}

TEST (AddFilesDialog, FolderArgumentsAskForOneFolderInTheStartFolder)
{
    const juce::File folder ("/home/someone/My Music");

    EXPECT_EQ (AddFilesDialog::zenityFolderArguments ("/usr/bin/zenity", "Add a folder", folder),
               juce::StringArray ({ "/usr/bin/zenity", "--file-selection", "--directory", "--title=Add a folder", "--filename=/home/someone/My Music/" }));
    EXPECT_EQ (AddFilesDialog::kdialogFolderArguments ("/usr/bin/kdialog", "Add a folder", folder),
               juce::StringArray ({ "/usr/bin/kdialog", "--getexistingdirectory", "/home/someone/My Music/", "--title", "Add a folder" }));
}

TEST (AddFilesDialog, ChosenOutputsOfOursAreLeftOut)
{
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    const InputPaths paths { ParameterList() };

    struct Case
    {
        const char* name;
        juce::StringArray chosen;
        juce::StringArray kept;
        int leftOut;
    };

    // An output is told by the ending of its name: a_44100_16_1.wav is left out, in upper case
    // too. The same name with 12345 in it, or ending in .flac, is an ordinary input and stays.
    const Case cases[] = {
        { "none of ours", { "/m/a.wav", "/m/b.flac" }, { "/m/a.wav", "/m/b.flac" }, 0 },
        { "an output among inputs", { "/m/a.wav", "/m/a_44100_16_1.wav", "/m/b.flac" }, { "/m/a.wav", "/m/b.flac" }, 1 },
        { "in any case", { "/m/A_48000_24_2.WAV", "/m/b.flac" }, { "/m/b.flac" }, 1 },
        { "outputs only", { "/m/a_44100_16_1.wav", "/m/b_8000_8_2.wav" }, {}, 2 },
        { "named like one, other values", { "/m/a_12345_16_1.wav", "/m/a_44100_16_1.flac" }, { "/m/a_12345_16_1.wav", "/m/a_44100_16_1.flac" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Array<juce::File> files;
        for (const auto& path : c.chosen)
            files.add (juce::File (path));

        // Removes the outputs from files itself and returns how many went, so the loop below reads
        // what is left.
        EXPECT_EQ (AddFilesDialog::leaveOutOutputs (files, paths), c.leftOut);

        juce::StringArray kept;
        for (const auto& file : files)
            kept.add (file.getFullPathName());
        EXPECT_EQ (kept, c.kept);
    }
}

namespace
{
/** Stands in for zenity or kdialog: records each start (its arguments, one
    per NUL, and its process id), then waits until the test releases it and
    answers with the prepared output and exit code. */
class FakeDialogProgram
{
public:
    FakeDialogProgram()
    {
        script = folder.getChildFile ("dialog");
        // The arguments are written before the process id, so once an id shows up in pids its args
        // file is complete. The script then polls for release, and without it runs until it is
        // killed. The last parameters of the call ask for plain text without a byte order mark and
        // with bare newlines, since the shebang has to be the very first bytes.
        script.replaceWithText ("#!/bin/sh\n"
                                "dir=\"$(dirname \"$0\")\"\n"
                                "printf '%s\\0' \"$@\" > \"$dir/args.$$\"\n"
                                "echo $$ >> \"$dir/pids\"\n"
                                "while [ ! -e \"$dir/release\" ]; do sleep 0.01; done\n"
                                "cat \"$dir/answer\"\n"
                                "exit \"$(cat \"$dir/exit-code\")\"\n",
                                false,
                                false,
                                "\n");
        script.setExecutePermission (true);
    }

    juce::String getPath() const { return script.getFullPathName(); }

    void answerWith (const std::string& output, int exitCode)
    {
        // JUCE deletes the file when it is given no bytes, so an empty answer also clears the one
        // from an earlier run.
        folder.getChildFile ("answer").replaceWithData (output.data(), output.size());
        folder.getChildFile ("exit-code").replaceWithText (juce::String (exitCode));
        // Has to come last: the script reads the answer and the exit code as soon as this file
        // exists.
        folder.getChildFile ("release").create();
    }

    /** Process ids of the starts so far, waiting up to 5 s for `count`. */
    juce::StringArray waitForStarts (int count) const
    {
        // On a timeout the list is shorter than count, so callers check its size before they index
        // it. It may also be longer, which is how a test notices a start too many.
        juce::StringArray pids;
        for (int i = 0; i < 500; ++i)
        {
            pids.clear();
            pids.addLines (folder.getChildFile ("pids").loadFileAsString());
            pids.removeEmptyStrings();
            if (pids.size() >= count)
                break;
            juce::Thread::sleep (10);
        }
        return pids;
    }

    juce::StringArray argumentsOf (const juce::String& pid) const
    {
        juce::MemoryBlock block;
        folder.getChildFile ("args." + pid).loadFileAsData (block);
        const auto* bytes = static_cast<const char*> (block.getData());
        juce::StringArray arguments;
        // Cuts the block at each NUL: for the bytes a, NUL, b, c, NUL it adds "a" at end 1, moves
        // start to 2 and adds "bc" at end 4. Splitting at newlines would break the --separator
        // argument, which contains one. The program's own path is not recorded, so index 0 is its
        // first option.
        for (size_t start = 0, end = 0; end < block.getSize(); ++end)
        {
            if (bytes[end] == 0)
            {
                arguments.add (juce::String::fromUTF8 (bytes + start, (int) (end - start)));
                start = end + 1;
            }
        }
        return arguments;
    }

    /** Ready for another start. */
    void reset()
    {
        // A release left in place would let the next script answer at once with the old answer,
        // and old ids would count as new starts.
        folder.getChildFile ("release").deleteFile();
        folder.getChildFile ("pids").deleteFile();
    }

    TemporaryFolder folder;
    juce::File script;
};

/** True once the process is gone and reaped, within 5 s. */
bool processIsGone (int pid)
{
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH is the one error that
    // means it does not.
    for (int i = 0; i < 500; ++i)
    {
        // A zombie still answers kill(); a reaped process does not.
        if (::kill (pid, 0) != 0 && errno == ESRCH)
            return true;
        juce::Thread::sleep (10);
    }
    return false;
}

void runMessagesUntil (const std::function<bool()>& done)
{
    // Gives up after about 5 s without saying so; callers check the outcome themselves.
    for (int i = 0; i < 500 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

class AddFilesDialogRun : public ::testing::Test
{
protected:
    AddFilesDialogRun()
    {
        // The first place is zenity's and the second kdialog's. They are filled in here because
        // fake is constructed after dialog.
        dialog.program.programs = { fake.getPath(), {} };
        // Notes the process id instead of raising a window, as the script has none.
        dialog.program.bringForward = [this] (int pid)
        { broughtForward.add (pid); };
    }

    juce::Component parent;
    juce::Array<juce::File> chosen;
    // Starts at -1 so that a delivery with no outputs left out, which sets 0, can be told from no
    // delivery.
    int outputsLeftOut = -1;
    juce::Array<juce::File> foldersChosen;
    int deliveries = 0;
    // Both callbacks raise the same counter. The first replaces chosen, so it holds the latest
    // answer only, while foldersChosen keeps growing.
    AddFilesDialog dialog { parent,
                            { "wav", "flac" },
                            InputPaths (ParameterList()),
                            [this] (const juce::StringArray& paths, int outputs)
                            {
                                chosen.clear();
                                for (const auto& path : paths)
                                    chosen.add (juce::File (path));
                                outputsLeftOut = outputs;
                                ++deliveries;
                            },
                            [this] (const juce::String& folder)
                            {
                                foldersChosen.add (juce::File (folder));
                                ++deliveries;
                            } };
    FakeDialogProgram fake;
    juce::Array<int> broughtForward;
};
} // namespace

TEST_F (AddFilesDialogRun, SecondOpenBringsTheDialogForwardInsteadOfStartingAnother)
{
    dialog.open ("Add audio files", "Audio files");
    const auto pids = fake.waitForStarts (1);
    ASSERT_EQ (pids.size(), 1);
    EXPECT_TRUE (dialog.isOpen());

    dialog.open ("Add audio files", "Audio files");
    dialog.open ("Add audio files", "Audio files");
    // Gives a wrongly started second script time to record itself; the wait below is met by the
    // first id and returns at once.
    juce::Thread::sleep (100);

    EXPECT_EQ (fake.waitForStarts (1).size(), 1);
    EXPECT_EQ (broughtForward, juce::Array<int> ({ pids[0].getIntValue(), pids[0].getIntValue() }));

    // One path per line, so the spaces inside the names have to survive.
    fake.answerWith ("/my music/a b.wav\n/my music/c.FLAC\n", 0);
    runMessagesUntil ([this]
                      { return deliveries > 0; });

    ASSERT_EQ (deliveries, 1);
    EXPECT_EQ (chosen, juce::Array<juce::File> ({ juce::File ("/my music/a b.wav"), juce::File ("/my music/c.FLAC") }));
    EXPECT_FALSE (dialog.isOpen());
    EXPECT_TRUE (processIsGone (pids[0].getIntValue()));
}

TEST_F (AddFilesDialogRun, NextDialogStartsInTheFolderOfTheLastFileChosen)
{
    // Run on the spot. If nothing started it returns an empty list, so the check below fails
    // instead of indexing into nothing.
    const auto firstArguments = [this]
    {
        dialog.open ("Add audio files", "Audio files");
        const auto pids = fake.waitForStarts (1);
        return pids.isEmpty() ? juce::StringArray() : fake.argumentsOf (pids[0]);
    }();
    EXPECT_TRUE (firstArguments.contains ("--filename=" + juce::File::addTrailingSeparator (dialog.getStartFolder().getFullPathName())));

    const auto chosenFolder = fake.folder.getChildFile ("chosen folder");
    chosenFolder.createDirectory();
    // The file x.wav is never created; only the folder in its path counts.
    fake.answerWith (chosenFolder.getChildFile ("x.wav").getFullPathName().toStdString() + "\n", 0);
    runMessagesUntil ([this]
                      { return deliveries > 0; });
    ASSERT_EQ (deliveries, 1);
    EXPECT_EQ (dialog.getStartFolder(), chosenFolder);

    fake.reset();
    dialog.open ("Add audio files", "Audio files");
    const auto pids = fake.waitForStarts (1);
    ASSERT_EQ (pids.size(), 1);
    EXPECT_TRUE (fake.argumentsOf (pids[0]).contains ("--filename=" + chosenFolder.getFullPathName() + "/"));
    // A cancel delivers nothing, so the wait is for the dialog to close rather than for a
    // delivery.
    fake.answerWith ({}, 1);
    runMessagesUntil ([this]
                      { return ! dialog.isOpen(); });

    // A folder removed since: its nearest existing parent.
    chosenFolder.deleteRecursively();
    EXPECT_EQ (dialog.getStartFolder(), fake.folder.get());
}

TEST_F (AddFilesDialogRun, CancelAddsNothingAndLeavesNoProcess)
{
    dialog.open ("Add audio files", "Audio files");
    const auto pids = fake.waitForStarts (1);
    ASSERT_EQ (pids.size(), 1);

    // Prints a path and still exits with 1: the exit code decides, not the output.
    fake.answerWith ("/music/not-this.wav\n", 1);
    runMessagesUntil ([this]
                      { return ! dialog.isOpen(); });

    EXPECT_FALSE (dialog.isOpen());
    EXPECT_EQ (deliveries, 0);
    EXPECT_TRUE (processIsGone (pids[0].getIntValue()));
}

TEST_F (AddFilesDialogRun, MissingZenityFallsBackToKdialog)
{
    dialog.program.programs = { "/nonexistent/zenity", fake.getPath() };
    dialog.open ("Add audio files", "Audio files");
    const auto pids = fake.waitForStarts (1);
    ASSERT_EQ (pids.size(), 1);

    const auto arguments = fake.argumentsOf (pids[0]);
    ASSERT_FALSE (arguments.isEmpty());
    // This option tells kdialog's command line from zenity's, which begins with --file-selection.
    EXPECT_EQ (arguments[0], "--getopenfilename");
    EXPECT_TRUE (arguments.contains ("--multiple"));

    fake.answerWith ("/music/a.wav\n", 0);
    runMessagesUntil ([this]
                      { return deliveries > 0; });
    EXPECT_EQ (chosen, juce::Array<juce::File> ({ juce::File ("/music/a.wav") }));
}

TEST_F (AddFilesDialogRun, AnswerLargerThanAPipeArrivesWhole)
{
    // The 20000 lines come to 928890 bytes, while a Linux pipe holds 65536 by default. The script
    // blocks in cat until someone reads, so a dialog that read only after the exit would wait for
    // ever.
    std::string output;
    for (int i = 0; i < 20000; ++i)
        output += "/music/some artist/some album/track " + std::to_string (i) + ".flac\n";
    ASSERT_GT (output.size(), 200000u);

    dialog.open ("Add audio files", "Audio files");
    ASSERT_EQ (fake.waitForStarts (1).size(), 1);
    fake.answerWith (output, 0);
    runMessagesUntil ([this]
                      { return deliveries > 0; });

    ASSERT_EQ (chosen.size(), 20000);
    EXPECT_EQ (chosen.getLast(), juce::File ("/music/some artist/some album/track 19999.flac"));
}

TEST_F (AddFilesDialogRun, AnswerOfOutputsOnlyDeliversNoneAndSaysHowMany)
{
    dialog.open ("Add audio files", "Audio files");
    ASSERT_EQ (fake.waitForStarts (1).size(), 1);
    // An answer with nothing usable in it still makes one delivery, an empty list with the count,
    // unlike a cancel.
    fake.answerWith ("/music/take_44100_16_1.wav\n/music/Take_48000_24_2.WAV\n", 0);
    runMessagesUntil ([this]
                      { return deliveries > 0; });

    ASSERT_EQ (deliveries, 1);
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (outputsLeftOut, 2);

    fake.reset();
    dialog.open ("Add audio files", "Audio files");
    ASSERT_EQ (fake.waitForStarts (1).size(), 1);
    fake.answerWith ("/music/take.flac\n/music/take_44100_16_1.wav\n", 0);
    // The counter runs on from the first answer, so the second one is awaited as more than 1.
    runMessagesUntil ([this]
                      { return deliveries > 1; });

    ASSERT_EQ (deliveries, 2);
    EXPECT_EQ (chosen, juce::Array<juce::File> ({ juce::File ("/music/take.flac") }));
    EXPECT_EQ (outputsLeftOut, 1);
}

TEST_F (AddFilesDialogRun, FolderDialogSharesTheLastFolderAndTheOneOpenDialog)
{
    const auto albums = fake.folder.getChildFile ("albums");
    const auto album = albums.getChildFile ("one");
    ASSERT_TRUE (album.createDirectory());

    // A file chosen first: the folder dialog starts where it was.
    dialog.open ("Add audio files", "Audio files");
    ASSERT_EQ (fake.waitForStarts (1).size(), 1);
    fake.answerWith (album.getChildFile ("x.wav").getFullPathName().toStdString() + "\n", 0);
    runMessagesUntil ([this]
                      { return deliveries > 0; });
    ASSERT_EQ (deliveries, 1);

    fake.reset();
    dialog.openFolder ("Add a folder");
    const auto pids = fake.waitForStarts (1);
    ASSERT_EQ (pids.size(), 1);
    const auto arguments = fake.argumentsOf (pids[0]);
    EXPECT_TRUE (arguments.contains ("--directory"));
    EXPECT_FALSE (arguments.contains ("--multiple"));
    EXPECT_TRUE (arguments.contains ("--filename=" + album.getFullPathName() + "/"));

    // While it is open, either button brings it forward.
    dialog.open ("Add audio files", "Audio files");
    dialog.openFolder ("Add a folder");
    // Still one process, while both calls were recorded as bringing it forward.
    EXPECT_EQ (fake.waitForStarts (1).size(), 1);
    EXPECT_EQ (broughtForward.size(), 2);

    fake.answerWith (album.getFullPathName().toStdString() + "\n", 0);
    runMessagesUntil ([this]
                      { return deliveries > 1; });
    ASSERT_EQ (deliveries, 2);
    EXPECT_EQ (foldersChosen, juce::Array<juce::File> ({ album }));
    // The folder went to the second callback, so chosen still holds just the file from before.
    EXPECT_EQ (chosen.size(), 1);

    // The next dialog shows the chosen folder among its neighbours.
    EXPECT_EQ (dialog.getStartFolder(), albums);
}

TEST (AddFilesDialogLifetime, DialogGoneWhileOpenEndsAndReapsTheProgram)
{
    FakeDialogProgram fake;
    juce::Component parent;
    int deliveries = 0;
    auto dialog = std::make_unique<AddFilesDialog> (parent, juce::StringArray { "wav" }, InputPaths (ParameterList()), [&deliveries] (const juce::StringArray&, int)
                                                    { ++deliveries; });
    dialog->program.programs = { fake.getPath(), {} };

    dialog->open ("Add audio files", "Audio files");
    const auto pids = fake.waitForStarts (1);
    ASSERT_EQ (pids.size(), 1);

    // The script has not been released and would loop on, so only the destructor can end it.
    dialog = nullptr;
    EXPECT_TRUE (processIsGone (pids[0].getIntValue()));

    // A release and an answer after the fact must not reach the callback; the loop runs for 50 ms
    // to let any late message through.
    fake.answerWith ("/music/a.wav\n", 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (deliveries, 0);
}

TEST (OutputFolderDialog, AsksForOneFolderAndTakesOnlyAFolder)
{
    // kdialog first here, to see its arguments; zenity's are checked below.
    juce::Component parent;
    juce::Array<juce::File> chosen;
    OutputFolderDialog dialog (parent, [&chosen] (const juce::File& folder)
                               { chosen.add (folder); });
    FakeDialogProgram fake;
    dialog.program.programs = { {}, fake.getPath() };
    const auto start = fake.folder.getChildFile ("start here");
    ASSERT_TRUE (start.createDirectory());

    struct Case
    {
        // chosenCount is the running total, not this case's share: the first answer brings it to 1
        // and the other two leave it there.
        std::string answer;
        int exitCode;
        int chosenCount;
    };

    // A folder is taken; a file, or a cancel, is not.
    const Case cases[] = { { start.getFullPathName().toStdString() + "\n", 0, 1 },
                           { fake.script.getFullPathName().toStdString() + "\n", 0, 1 },
                           { "", 1, 1 } };

    for (const auto& c : cases)
    {
        // Needed before the first case as well as between them only for the later ones, where
        // release and pids are left from the case before.
        fake.reset();
        dialog.open ("Choose", start);
        const auto pids = fake.waitForStarts (1);
        ASSERT_EQ (pids.size(), 1);
        // kdialog gets the folder without a closing slash here, while zenity's form, checked at
        // the end, has one.
        EXPECT_EQ (fake.argumentsOf (pids[0]), (juce::StringArray { "--getexistingdirectory", start.getFullPathName(), "--title", "Choose" }));
        fake.answerWith (c.answer, c.exitCode);
        // Two of the three cases choose nothing, so closing is the one sign they share.
        runMessagesUntil ([&dialog]
                          { return ! dialog.isOpen(); });
        EXPECT_EQ (chosen.size(), c.chosenCount) << c.answer;
    }

    EXPECT_EQ (chosen.getFirst(), start);
    EXPECT_EQ (OutputFolderDialog::zenityArguments ("zenity", "Choose", start),
               (juce::StringArray { "zenity", "--file-selection", "--directory", "--title=Choose", "--filename=" + start.getFullPathName() + "/" }));
}
#endif
