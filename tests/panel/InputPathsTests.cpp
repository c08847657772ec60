/*
 * Checks how typed lines, dropped paths and folders become the list of files to convert, and which
 * file names count as earlier outputs that a folder leaves out. Most tests build a small tree of
 * real files in a TemporaryFolder, run it through an InputPaths made from the default
 * ParameterList and compare whole string arrays, so order and duplicates count as much as content.
 * Each file holds a single letter, so names, extensions and places decide the results. The last
 * two tests go through the panel instead, where messages and waits must have run before its text
 * is read.
 */
#include "InputFormatTable.h"
#include "InputPaths.h"
#include "OutputName.h"
#include "PanelTestSupport.h"

#include <functional>

namespace
{
InputPaths makePaths()
{
    // The default list has to keep values such as 44100, 48000 and 8000 Hz, 8, 16 and 24 bits and
    // one or two channels, because the tests below write those numbers into file names by hand.
    return InputPaths (ParameterList());
}

/** A path written with forward slashes, in this system's form. */
juce::String native (const juce::String& path)
{
    // Lets an expected path be written once: on Windows each '/' becomes '\', elsewhere the text
    // stays as it is.
    return path.replaceCharacter ('/', juce::File::getSeparatorChar());
}

/** The file URI a file manager gives for a path: every byte outside the
    unreserved characters and '/' escaped. */
juce::String fileUri (const juce::File& file)
{
    auto path = file.getFullPathName().replaceCharacter ('\\', '/');
    if (! path.startsWithChar ('/'))
        path = "/" + path;

    juce::String uri ("file://");
    // The loop runs over UTF-8 bytes, not characters, so one accented letter gives two escapes: é
    // is C3 A9 and comes out as "%C3%A9".
    for (const auto byte : path.toStdString())
    {
        // A plain char may be signed. Without this cast the byte C3 could turn into a negative int
        // and print as "ffffffc3" instead of "C3".
        const auto c = (unsigned char) byte;
        // The bound of 0x80 sends every byte of a multi-byte character to the escaping branch,
        // whatever the letter test says of it. In that branch the padding keeps two digits for
        // small values, so 9 gives "%09".
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            uri << (char) c;
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == ':')
            uri << (char) c;
        else
            uri << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return uri;
}

juce::File makeFile (const juce::File& file)
{
    // Creates the missing parents first, so a test can ask for "disc 2/bonus/c.opus" directly; the
    // write below would fail without its folder.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

// Full paths of the names under root, in the order given, which is the order the comparisons
// expect. Names may hold '/' on every system, since getChildFile resolves them.
juce::StringArray pathsOf (const juce::File& root, std::initializer_list<const char*> names)
{
    juce::StringArray paths;
    for (const auto* name : names)
        paths.add (root.getChildFile (name).getFullPathName());
    return paths;
}
} // namespace

TEST (InputPaths, OutputNamesAreThoseOfTheListsValues)
{
    struct Case
    {
        const char* name;
        bool isOutput;
    };

    // What stands before the last three numbers is free, even empty or an output's name itself: in
    // "take_44100_16_1_48000_24_2.wav" the parts 48000, 24 and 2 decide. Those three must each be
    // in their own group and be written exactly as the list's number would be, while the case of
    // the extension does not matter.
    const Case cases[] = {
        { "take_44100_16_1.wav", true },
        { "TAKE_44100_16_2.WAV", true },
        { "take_44100_16_1.Wav", true },
        { "my_take_192000_24_2.wav", true },
        { "take_44100_16_1_48000_24_2.wav", true }, // an output's output
        { "_44100_16_1.wav", true }, // what an input named ".flac" gives
        { "take_12345_16_1.wav", false }, // no rate of the list
        { "take_44100_32_1.wav", false },
        { "take_44100_16_6.wav", false },
        { "take_044100_16_1.wav", false }, // never written with a leading zero
        { "take_44100_16_1.flac", false },
        { "take_44100_16_1.wav.wav", false },
        { "44100_16_1.wav", false }, // no separator before the rate: not ours
        { "take_44100__16_1.wav", false },
        { "take-44100-16-1.wav", false },
        { "take.wav", false },
        { ".wav", false },
    };

    const auto paths = makePaths();

    for (const auto& c : cases)
        EXPECT_EQ (paths.isOutputName (c.name), c.isOutput) << c.name;

    // The values come from the list it is given.
    const ParameterList other (R"({"samplerate":{"list":[{"text":"7","value":7}]},"bit":{"list":[{"text":"8","value":8}]},"channel":{"list":[{"text":"mono","value":1}]}})");
    // This list knows the rate 7, the depth 8 and one channel, so "a_7_8_1.wav" becomes an output
    // name and 44100, found in the default list, stops being a rate.
    const InputPaths withOther (other);
    EXPECT_TRUE (withOther.isOutputName ("a_7_8_1.wav"));
    EXPECT_FALSE (withOther.isOutputName ("a_44100_16_1.wav"));
}

// Tries every combination of rate, depth and channels in the list. The names to recognise come
// from OutputName itself rather than from text written here, so a change of the naming scheme that
// InputPaths does not follow makes this test fail.
TEST (InputPaths, RecognisesEveryNameTheWorkerBuildsAndNoNearMiss)
{
    const ParameterList list;
    const auto rates = list.getValues ("samplerate");
    const auto bits = list.getValues ("bit");
    const auto channels = list.getValues ("channel");
    // An empty group would make the nested loops below run zero times, and the test would pass
    // without having checked a name.
    ASSERT_FALSE (rates.isEmpty() || bits.isEmpty() || channels.isEmpty());

    // With no value in two groups, a name with its numbers in another order
    // is never a real one.
    for (const auto value : rates)
        ASSERT_FALSE (bits.contains (value) || channels.contains (value)) << value;
    for (const auto value : bits)
        ASSERT_FALSE (channels.contains (value)) << value;

    // Counts up from a real value to the first number outside the group, so the wrong number stays
    // close to a right one. With channels 1 and 2, starting at 1 gives 3; with depths 8, 16 and
    // 24, starting at 16 gives 17.
    const auto notIn = [] (const juce::Array<int>& values, int value)
    {
        while (values.contains (value))
            ++value;
        return value;
    };

    // The parts joined by underscores, then `end`.
    const auto named = [] (std::initializer_list<juce::String> parts, const char* end)
    { return juce::StringArray (parts.begin(), (int) parts.size()).joinIntoString ("_") + end; };
    const auto text = [] (int value)
    { return juce::String (value); };

    struct NearMiss
    {
        const char* what;
        // Each lambda has a type of its own, and std::function gives them the common one a table
        // needs. They capture this test's locals by reference, so they must not be kept beyond it.
        std::function<juce::String (int rate, int bits, int channels)> name;
    };

    // Each entry breaks one rule of a real name. For 44100, 16 and 1, "bits first" gives
    // "take_16_44100_1.wav", "empty part" gives "take_44100__16_1.wav" and "leading zero" gives
    // "take_044100_16_1.wav".
    const NearMiss nearMisses[] = {
        { "channels first", [&] (int r, int b, int c)
          { return named ({ "take", text (c), text (b), text (r) }, ".wav"); } },
        { "bits first", [&] (int r, int b, int c)
          { return named ({ "take", text (b), text (r), text (c) }, ".wav"); } },
        { "channels before bits", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (c), text (b) }, ".wav"); } },
        { "no channels", [&] (int r, int b, int)
          { return named ({ "take", text (r), text (b) }, ".wav"); } },
        { "no bits", [&] (int r, int, int c)
          { return named ({ "take", text (r), text (c) }, ".wav"); } },
        { "no rate", [&] (int, int b, int c)
          { return named ({ "take", text (b), text (c) }, ".wav"); } },
        { "no separator before the rate", [&] (int r, int b, int c)
          { return named ({ "take" + text (r), text (b), text (c) }, ".wav"); } },
        { "empty part", [&] (int r, int b, int c)
          { return named ({ "take", text (r), "", text (b), text (c) }, ".wav"); } },
        { "leading zero", [&] (int r, int b, int c)
          { return named ({ "take", "0" + text (r), text (b), text (c) }, ".wav"); } },
        { "sign", [&] (int r, int b, int c)
          { return named ({ "take", text (r), "+" + text (b), text (c) }, ".wav"); } },
        { "dashes", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (b), text (c) }, ".wav").replaceCharacter ('_', '-'); } },
        { "other extension", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (b), text (c) }, ".flac"); } },
        { "longer extension", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (b), text (c) }, ".wave"); } },
        { "extension twice", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (b), text (c) }, ".wav.wav"); } },
        { "no extension", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (b), text (c) }, ""); } },
        { "rate off the list", [&] (int r, int b, int c)
          { return named ({ "take", text (notIn (rates, r)), text (b), text (c) }, ".wav"); } },
        { "bits off the list", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (notIn (bits, b)), text (c) }, ".wav"); } },
        { "channels off the list", [&] (int r, int b, int c)
          { return named ({ "take", text (r), text (b), text (notIn (channels, c)) }, ".wav"); } },
    };

    // Inputs whose stems hold dots, underscores or numbers, or nothing at all.
    const auto folder = juce::File::getCurrentWorkingDirectory();
    // ".flac" leaves nothing before the suffix, "TAKE" has no extension to replace, and
    // "take_44100_16_1.wav" makes an output of an output.
    const char* const inputs[] = { "take.flac", "my take.v2.ogg", ".flac", "take_44100_16_1.wav", "TAKE" };

    const auto paths = makePaths();

    for (const auto rate : rates)
    {
        for (const auto bitsPerSample : bits)
        {
            for (const auto numChannels : channels)
            {
                const auto suffix = OutputName::makeSuffix (rate, bitsPerSample, numChannels);

                for (const auto* input : inputs)
                {
                    // makePath works on full paths while isOutputName judges a bare name, hence
                    // the way through juce::File and back.
                    const auto name = juce::File (OutputName::makePath (folder.getChildFile (input).getFullPathName(), suffix)).getFileName();
                    EXPECT_TRUE (paths.isOutputName (name)) << name;
                    // Upper case changes both the stem and ".WAV"; the numbers stay, so the name
                    // must still be recognised.
                    EXPECT_TRUE (paths.isOutputName (name.toUpperCase())) << name;
                }

                for (const auto& nearMiss : nearMisses)
                {
                    const auto name = nearMiss.name (rate, bitsPerSample, numChannels);
                    EXPECT_FALSE (paths.isOutputName (name)) << nearMiss.what << ": " << name;
                }
            }
        }
    }
}

TEST (InputPaths, FolderListsItsFilesInNaturalOrder)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");

    // The names are picked so that plain text order would fail: it puts "take10" before "take2",
    // "disc 10" before "disc 2" and capitals before small letters. "notes.txt" and "plateau" have
    // no audio extension and must not appear in the result.
    for (const auto* name : { "take10.wav", "take2.wav", "Take3.WAV", "take1.flac", "notes.txt", "plateau", "disc 10/a.wav", "disc 2/b10.ogg", "disc 2/b9.wav", "disc 2/B1.wav", "disc 2/bonus/c.opus" })
        makeFile (root.getChildFile (name));

    // A folder's files, those of its sub-folders included, stay together.
    const auto expected = pathsOf (root, { "disc 2/B1.wav", "disc 2/b9.wav", "disc 2/b10.ogg", "disc 2/bonus/c.opus", "disc 10/a.wav", "take1.flac", "take2.wav", "Take3.WAV", "take10.wav" });

    // Sub-folders sort by name among the files, with no rule that puts folders first or last:
    // "disc 2/bonus/c.opus" comes after "disc 2/b10.ogg" because a digit sorts before the 'o'.
    EXPECT_EQ (makePaths().expandFolder (root), expected);
}

TEST (InputPaths, FolderLeavesOutOurOutputsOnly)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");

    // Four of these are outputs, one of them in a sub-folder: the two with 44100 and .wav after
    // "take", the one with an empty stem, and "sub/take_8000_8_2.wav". The others miss by an
    // unlisted rate, another extension or no leading underscore.
    for (const auto* name : { "take.flac", "take_44100_16_1.wav", "TAKE_44100_16_2.WAV", "_44100_16_1.wav", "sub/take_8000_8_2.wav", "take_12345_16_1.wav", "take_44100_16_1.flac", "44100_16_1.wav", "sub/take_8000_8_2.ogg" })
        makeFile (root.getChildFile (name));

    auto found = makePaths().expandFolder (root);
    // Both lists are sorted the same way because this test is about which files are found; their
    // order is checked in the test above.
    found.sort (false);
    auto expected = pathsOf (root, { "take.flac", "take_12345_16_1.wav", "take_44100_16_1.flac", "44100_16_1.wav", "sub/take_8000_8_2.ogg" });
    expected.sort (false);
    EXPECT_EQ (found, expected);
}

TEST (InputPaths, DropKeepsNamedFilesAndExpandsFolders)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("take2.wav"));
    makeFile (root.getChildFile ("take10.wav"));
    // Left out as an output because it is reached through its folder. The file named in the same
    // way further down is dropped by itself and stays.
    makeFile (root.getChildFile ("take_44100_16_1.wav"));
    // A folder named like an audio file is a folder.
    makeFile (root.getChildFile ("odd.flac/inner.ogg"));
    const auto named = makeFile (folder.getChildFile ("kept_44100_16_1.wav")).getFullPathName();
    const auto notAudio = makeFile (folder.getChildFile ("notes.txt")).getFullPathName();

    // The result follows the order of the drop, with a folder's files standing where the folder
    // stood. A path that does not exist passes through unchanged.
    const auto lines = makePaths().forDrop ({ named, root.getFullPathName(), notAudio, "/not/there.flac" });

    // A file dropped on its own is the user's choice, even named like an
    // output or with an extension the table lacks: its content decides.
    juce::StringArray expected { named };
    expected.addArray (pathsOf (root, { "odd.flac/inner.ogg", "take2.wav", "take10.wav" }));
    expected.add (notAudio);
    expected.add ("/not/there.flac");
    EXPECT_EQ (lines, expected);
}

TEST (InputPaths, DropKeepsEveryFileWhateverItsExtension)
{
    juce::StringArray dropped;

    // Takes each extension of the table in small and in capital letters, so a new table entry is
    // covered without a change here. None of these paths needs to exist.
    for (const auto& entry : InputFormatTable::getEntries())
        for (const auto& name : { "a." + juce::String (entry.extension), "B." + juce::String (entry.extension).toUpperCase() })
            dropped.add (native ("/m/" + name));

    // No extension, or one the table lacks, or the dot in a folder's name.
    for (const auto* path : { "/m/plateau", "/m/notes.txt", "/m/a.wav.txt", "/m/a.flac~", "/m.flac/take", "/m/wav" })
        dropped.add (native (path));

    // Input and expected result are the same list: nothing is removed, reordered or rewritten.
    EXPECT_EQ (makePaths().forDrop (dropped), dropped);
}

TEST (InputPaths, FolderTakesOnlyTheExtensionsOfTheInputFormatTable)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("m");
    juce::StringArray taken;

    // The two names differ in their first letter and not just in case; "a.wav" and "a.WAV" would
    // be one file on a file system that ignores case, and the count would be off.
    for (const auto& entry : InputFormatTable::getEntries())
        for (const auto& name : { "a." + juce::String (entry.extension), "B." + juce::String (entry.extension).toUpperCase() })
            taken.add (makeFile (root.getChildFile (name)).getFullPathName());

    // No extension, or one the table lacks: a folder of photos and notes
    // is not probed file by file.
    for (const auto* name : { "plateau", "notes.txt", "photo.jpg", "a.wav.txt", "a.flac~", "wav" })
        makeFile (root.getChildFile (name));

    auto lines = makePaths().forDrop ({ root.getFullPathName() });
    lines.sort (true);
    // Both lists are sorted ignoring case, so the comparison covers just the set of files taken.
    taken.sort (true);
    EXPECT_EQ (lines, taken);
}

// Symbolic links need extra rights on Windows.
#if ! JUCE_WINDOWS
TEST (InputPaths, FileReachedByLinksIsListedOnceByItsShortestPath)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("a.wav"));
    makeFile (root.getChildFile ("sub/b.wav"));
    // The file this is called on is the target and the argument is the link to create. The
    // assertions matter: if a link could not be made, there would be no second way to the file and
    // nothing to test.
    ASSERT_TRUE (root.getChildFile ("a.wav").createSymbolicLink (root.getChildFile ("again.wav"), true));
    // "b.wav" can now be reached through "a longer alias" too. That name sorts before "sub", so
    // keeping the first path in order would give the wrong one.
    ASSERT_TRUE (root.getChildFile ("sub").createSymbolicLink (root.getChildFile ("a longer alias"), true));
    // Together with "again.wav" and the linked folder, "a.wav" now has four paths: "a.wav",
    // "again.wav", "sub/up.wav" and "a longer alias/up.wav".
    ASSERT_TRUE (root.getChildFile ("a.wav").createSymbolicLink (root.getChildFile ("sub/up.wav"), true));

    EXPECT_EQ (makePaths().expandFolder (root), pathsOf (root, { "a.wav", "sub/b.wav" }));
}
#endif

TEST (InputPaths, EntriesNameThePathsTheyHold)
{
    struct Case
    {
        const char* entry;
        juce::String path;
    };

    // Expected values use native() where a URI is turned into a path. Quoted plain paths lose
    // their quotes and keep their slashes, so they are written as they are. An entry that cannot
    // be turned comes back whole: bytes that are not UTF-8, a zero byte, no absolute path after
    // "file:", or quotes that do not match. A single quote mark is both first and last character,
    // yet is no pair.
    const Case cases[] = {
        { "file:///music/take%201.wav", native ("/music/take 1.wav") },
        { "file://localhost/music/a.wav", native ("/music/a.wav") },
        { "FILE:///music/a.wav", native ("/music/a.wav") },
        { "file:/music/a.wav", native ("/music/a.wav") },
        { "file:///music/caf%C3%A9%20%E9%9F%B3.flac", native (juce::String::fromUTF8 ("/music/caf\xc3\xa9 \xe9\x9f\xb3.flac")) },
        { "file:///music/caf\xc3\xa9.flac", native (juce::String::fromUTF8 ("/music/caf\xc3\xa9.flac")) },
        { "file:///music/100%25%2B.wav", native ("/music/100%+.wav") },
        { "file:///music/a+b%.wav", native ("/music/a+b%.wav") }, // '+' is no space here; a lone % is kept
        { "file:///music/%23%3F.wav", native ("/music/#?.wav") },
        { "\"/music/x y.wav\"", "/music/x y.wav" },
        { "'/music/x y.wav'", "/music/x y.wav" },
        { "'file:///music/x%20y.wav'", native ("/music/x y.wav") },
        // Not paths this turns into anything else.
        { "file:///music/%FF.wav", "file:///music/%FF.wav" }, // no UTF-8
        { "file:///music/a%00.wav", "file:///music/a%00.wav" },
        { "file://", "file://" },
        { "file:music/a.wav", "file:music/a.wav" },
        { "\"/music/x.wav'", "\"/music/x.wav'" },
        { "\"", "\"" },
        { "/music/it's.wav", "/music/it's.wav" },
        { "relative/a.wav", "relative/a.wav" },
        { "", "" },
    };

    // fromUTF8 is needed because some entries hold raw bytes beyond ASCII, which the plain
    // juce::String constructor does not accept.
    for (const auto& c : cases)
        EXPECT_EQ (InputPaths::toPath (juce::String::fromUTF8 (c.entry)), c.path) << c.entry;

    // "~/" is the home folder, as a shell would have it.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (InputPaths::toPath ("~/Music/a.flac"), home.getChildFile ("Music/a.flac").getFullPathName());
    // The quotes have to come off before the home folder is filled in, or the text would not start
    // with "~/".
    EXPECT_EQ (InputPaths::toPath ("\"~/x y.wav\""), home.getChildFile ("x y.wav").getFullPathName());
    // Without a slash right after it, '~' is part of an ordinary name and stays.
    EXPECT_EQ (InputPaths::toPath ("~music/a.flac"), "~music/a.flac");

#if JUCE_WINDOWS
    // The slash before the drive letter goes. In the next case the host moves into the path, as a
    // network share.
    EXPECT_EQ (InputPaths::toPath ("file:///C:/x%20y.wav"), "C:\\x y.wav");
    EXPECT_EQ (InputPaths::toPath ("file://server/share/a.wav"), "\\\\server\\share\\a.wav");
#else
    // Another computer's file is not one of ours: the worker reports it.
    EXPECT_EQ (InputPaths::toPath ("file://server/music/a.wav"), "file://server/music/a.wav");
#endif
}

TEST (InputPaths, StartTurnsEachLineIntoItsFiles)
{
    TemporaryFolder folder;
    // The space and the ü force escapes when fileUri writes this folder's name, so decoding is
    // tested for folders as well as files.
    const auto album = folder.getChildFile (juce::String::fromUTF8 ("alb\xc3\xbcm one"));
    makeFile (album.getChildFile ("take10.wav"));
    makeFile (album.getChildFile ("take2.wav"));
    const auto output = makeFile (album.getChildFile ("take_44100_16_1.wav"));
    const auto nothingToConvert = folder.getChildFile ("papers");
    makeFile (nothingToConvert.getChildFile ("notes.txt"));
    // The '%' in the name is written as "%25" in the URI and has to come back as one '%'.
    const auto single = makeFile (folder.getChildFile (juce::String::fromUTF8 ("caf\xc3\xa9 50%.flac")));

    // The album comes twice, once with spaces around it and once as a quoted URI, and the single
    // file comes twice in two spellings. The empty line must leave no entry.
    const juce::StringArray lines {
        "  " + album.getFullPathName() + "  ",
        "",
        fileUri (single),
        "\"" + single.getFullPathName() + "\"",
        "'" + fileUri (album) + "'",
        output.getFullPathName(),
        nothingToConvert.getFullPathName(),
        "/no/such/file.wav",
        "relative.wav",
    };

    // Lines end in "\r\n" and the text ends in two plain "\n", so both kinds of line end and
    // trailing empty lines are covered.
    const auto entries = makePaths().forStart (lines.joinIntoString ("\r\n") + "\n\n");

    const auto expanded = pathsOf (album, { "take2.wav", "take10.wav" });
    juce::StringArray expected (expanded);
    expected.add (single.getFullPathName());
    // Added a second time on purpose: a file given on two lines is listed twice, since duplicates
    // are not merged here.
    expected.add (single.getFullPathName());
    expected.addArray (expanded);
    // Named on its own, an output-like file goes to the worker, and so does
    // a folder with nothing to convert, so that the log names it.
    expected.add (output.getFullPathName());
    expected.add (nothingToConvert.getFullPathName());
    expected.add ("/no/such/file.wav");
    expected.add ("relative.wav");
    EXPECT_EQ (entries, expected);
}

TEST (InputPaths, StartGivesEachFileUnderAGivenFolderItsBase)
{
    // Album was dropped (remembered), Typed is a line of the list, Inner a
    // folder inside the dropped one that was typed as well: the outermost
    // folder given decides, so its files keep Album/Inner/.
    TemporaryFolder folder;
    const auto music = folder.getChildFile ("music");
    const auto inAlbum = makeFile (music.getChildFile ("Album/CD1/a.wav"));
    const auto inInner = makeFile (music.getChildFile ("Album/Inner/b.wav"));
    const auto typed = folder.getChildFile ("Typed");
    const auto inTyped = makeFile (typed.getChildFile ("c.wav"));
    const auto loose = makeFile (folder.getChildFile ("loose.wav"));

    // "b.wav" is named on its own line and also found through the typed "Inner" folder, so it
    // appears twice in the result. Its own line comes before the folder's line, yet gets a base
    // from it too.
    const auto text = juce::StringArray { inAlbum.getFullPathName(), inInner.getFullPathName(), music.getChildFile ("Album/Inner").getFullPathName(), typed.getFullPathName(), loose.getFullPathName(), "relative.wav" }.joinIntoString ("\n");
    // The separator at the end shows that a remembered folder is matched with or without one.
    const auto entries = makePaths().forStart (text, { music.getChildFile ("Album").getFullPathName() + juce::File::getSeparatorString() });

    // The base is the parent of the given folder, so what remains below it starts with the
    // folder's own name, as in "Album/CD1/a.wav".
    const auto base = music.getFullPathName();
    EXPECT_EQ (entries.paths, (juce::StringArray { inAlbum.getFullPathName(), inInner.getFullPathName(), inInner.getFullPathName(), inTyped.getFullPathName(), loose.getFullPathName(), "relative.wav" }));
    // "Album" lies outside "Inner" and wins here. In the call below it is not given, so the base
    // of "b.wav" moves down to "Album" and "a.wav" has none. Files under no given folder get an
    // empty base, which keeps both arrays the same length.
    EXPECT_EQ (entries.baseFolders, (juce::StringArray { base, base, base, folder.get().getFullPathName(), "", "" }));

    // Without folders given, only typed folders count.
    EXPECT_EQ (makePaths().forStart (text, {}).baseFolders, (juce::StringArray { "", base + native ("/Album"), base + native ("/Album"), folder.get().getFullPathName(), "", "" }));
}

TEST_F (PanelTest, StartHandsTheWorkerTheFilesOfATypedFolder)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("take10.wav"));
    makeFile (root.getChildFile ("take2.wav"));
    makeFile (root.getChildFile ("take_44100_16_1.wav"));
    const auto single = makeFile (folder.getChildFile ("x y.flac"));

    ui (*panel).inputFilesEditor->setText (root.getFullPathName() + "\n" + fileUri (single));
    // triggerClick posts a message instead of calling the handler at once. The messages must run
    // before there is a batch to wait for, and the log is complete only after that wait.
    ui (*panel).startButton->triggerClick();
    runMessages();
    waitForBatchEnd();

    // One log line per file, in input order, each starting with its path.
    juce::StringArray logged;
    // Four spaces separate the path from the outcome in a log line. The single space in "x y.flac"
    // therefore does not cut the path short, and the outcome itself plays no part.
    for (const auto& line : juce::StringArray::fromLines (ui (*panel).outputLogEditor->getText()))
        if (line.startsWith (folder.get().getFullPathName()))
            logged.add (line.upToFirstOccurrenceOf ("    ", false, false));

    juce::StringArray expected = pathsOf (root, { "take2.wav", "take10.wav" });
    expected.add (single.getFullPathName());
    EXPECT_EQ (logged, expected) << logged.joinIntoString ("\n");
}

TEST_F (PanelTest, DroppedFolderListsItsFilesNaturallyWithoutOutputs)
{
    TemporaryFolder folder;
    const auto root = folder.getChildFile ("music");
    makeFile (root.getChildFile ("Take10.WAV"));
    makeFile (root.getChildFile ("take9.mp3"));
    makeFile (root.getChildFile ("take9_48000_24_2.wav"));

    panel->filesDropped ({ root.getFullPathName() }, 0, 0);
    // The files are listed some time after filesDropped returns, so the lines may be read only
    // after this wait.
    waitForDrops();
    // 9 comes before 10 as a number and the capital 'T' does not matter. "take9_48000_24_2.wav" is
    // missing because it has an output's name.
    EXPECT_EQ (droppedLines(), pathsOf (root, { "take9.mp3", "Take10.WAV" }));
}
