/*
 * Checks what the panel takes from a settings object and what it writes back: the three selectors,
 * the output folder and the folder the add dialog starts in. Settings are made in memory, from
 * JSON or by setters, passed to applySettings, and read again through the selectors or after
 * collectSettings. Values that do not fit are passed over and the default stands. The last test
 * checks when a listener hears that a batch starts.
 */
#include "PanelTestSupport.h"
#include "SettingKeys.h"

namespace
{
struct Selected
{
    int rate, bits, channels;
};

Selected selectedValues (MainContentComponent& panel)
{
    // -1 is no entry's value, so a selector without a usable selection shows up as a mismatch.
    return { panel.selectedParameterValue (*ui (panel).sampleRateBox, "samplerate", -1),
             panel.selectedParameterValue (*ui (panel).bitDepthBox, "bit", -1),
             panel.selectedParameterValue (*ui (panel).channelBox, "channel", -1) };
}
} // namespace

// The selectors come back by value: a value the list no longer holds, or
// none at all, leaves that selector at its default.
TEST_F (PanelTest, RememberedSelectorsAreAppliedByValue)
{
    struct Case
    {
        const char* name;
        const char* json;
        Selected expected;
    };

    // Each setting is judged by itself: with 8000, 12 and 2, the rate and channels are taken and
    // the bit depth stays at 16. Types count as well: the text "48000" and the fraction 24.0 are
    // not accepted as whole numbers, although 48000 and 24 might look right.
    const Case cases[] = {
        { "all three", R"({"sampleRate": 192000, "bitDepth": 24, "channels": 2})", { 192000, 24, 2 } },
        { "none", "{}", { 44100, 16, 1 } },
        { "values the list does not hold", R"({"sampleRate": 44000, "bitDepth": 32, "channels": 6})", { 44100, 16, 1 } },
        { "an index rather than a value", R"({"sampleRate": 0, "bitDepth": 2, "channels": 1})", { 44100, 16, 1 } },
        { "some kept, some not", R"({"sampleRate": 8000, "bitDepth": 12, "channels": 2})", { 8000, 16, 2 } },
        { "wrong types", R"({"sampleRate": "48000", "bitDepth": 24.0, "channels": [2]})", { 44100, 16, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new panel for each row, since a selector that is left alone would otherwise still show
        // the previous row's value.
        panel = std::make_unique<MainContentComponent>();

        // The braces matter: with empty parentheses after juce::File, the line would declare a
        // function instead of an object.
        SettingsFile settings (juce::File {});
        // Wrong types still parse, so the rows with bad values get past this and are turned down
        // later, when they are read.
        ASSERT_TRUE (settings.fromJson (c.json, std::strlen (c.json)));
        panel->applySettings (settings);

        const auto selected = selectedValues (*panel);
        EXPECT_EQ (selected.rate, c.expected.rate);
        EXPECT_EQ (selected.bits, c.expected.bits);
        EXPECT_EQ (selected.channels, c.expected.channels);
    }
}

TEST_F (PanelTest, CollectedSettingsComeBackInANewPanel)
{
    TemporaryFolder folder;
    const auto addFolder = folder.getChildFile ("music");
    addFolder.createDirectory();

    ui (*panel).sampleRateBox->setSelectedItemIndex (2, juce::dontSendNotification); // 96000
    ui (*panel).bitDepthBox->setSelectedItemIndex (0, juce::dontSendNotification); // 8
    ui (*panel).channelBox->setSelectedItemIndex (1, juce::dontSendNotification); // stereo

    // No selector values are put in here, so applying these settings leaves the three choices made
    // above, and collecting them later finds 96000, 8 and 2.
    SettingsFile settings (juce::File {});
    settings.setString (SettingKeys::addFolder, addFolder.getFullPathName());
    settings.setInt (SettingKeys::outputNextToInput, 0);
    settings.setString (SettingKeys::outputFolder, folder.get().getFullPathName());
    // Another program's (or a later version's) setting is left alone.
    settings.setString ("futureSetting", "/out");
    panel->applySettings (settings);
    EXPECT_FALSE (panel->getOutputFolderChoice().nextToEachInput);
    EXPECT_EQ (panel->getOutputFolderChoice().folder, folder.get().getFullPathName());

    // Back to next to each input: the folder chosen stays for next time.
    panel->setOutputFolderChoice ({ true, folder.get().getFullPathName() });
    // Collected into the same object, which is how the unknown setting can be seen to survive.
    panel->collectSettings (settings);

    // The second argument differs from the value expected, here and in the calls below, so a
    // setting that was not written would fail the check.
    EXPECT_EQ (settings.getInt (SettingKeys::sampleRate, 0, 1, 1000000), 96000);
    EXPECT_EQ (settings.getInt (SettingKeys::bitDepth, 0, 1, 64), 8);
    EXPECT_EQ (settings.getInt (SettingKeys::channels, 0, 1, 8), 2);
    EXPECT_EQ (settings.getString (SettingKeys::addFolder, {}), addFolder.getFullPathName());
    EXPECT_EQ (settings.getInt (SettingKeys::outputNextToInput, -1, 0, 1), 1);
    EXPECT_EQ (settings.getString (SettingKeys::outputFolder, {}), folder.get().getFullPathName());
    EXPECT_EQ (settings.getString ("futureSetting", {}), "/out");

    panel = std::make_unique<MainContentComponent>();
    panel->applySettings (settings);
    const auto selected = selectedValues (*panel);
    EXPECT_EQ (selected.rate, 96000);
    EXPECT_EQ (selected.bits, 8);
    EXPECT_EQ (selected.channels, 2);
    EXPECT_TRUE (panel->getOutputFolderChoice().nextToEachInput);
    EXPECT_EQ (panel->getOutputFolderChoice().folder, folder.get().getFullPathName());
}

// An output folder kept as a relative path, or nothing kept, is none.
TEST_F (PanelTest, ARememberedOutputFolderMustBeAFullPath)
{
    // The first row is relative and the second asks for a folder but names none. The last has 7
    // where 0 or 1 belongs and a number for the folder.
    for (const char* json : { R"({"outputNextToInput": 0, "outputFolder": "music/out"})", R"({"outputNextToInput": 0})", "{}", R"({"outputNextToInput": 7, "outputFolder": 3})" })
    {
        SCOPED_TRACE (json);
        SettingsFile settings (juce::File {});
        ASSERT_TRUE (settings.fromJson (json, std::strlen (json)));
        panel->applySettings (settings);
        EXPECT_TRUE (panel->getOutputFolderChoice().nextToEachInput);
        EXPECT_EQ (panel->getOutputFolderChoice().folder, juce::String());
    }
}

TEST_F (PanelTest, TheAddDialogStartsInTheRememberedFolder)
{
    TemporaryFolder folder;
    const auto remembered = folder.getChildFile ("albums");
    remembered.createDirectory();

    SettingsFile settings (juce::File {});
    settings.setString (SettingKeys::addFolder, remembered.getFullPathName());
    panel->applySettings (settings);

    const ParameterList parameters;
    const InputPaths inputPaths (parameters);
    // Nothing is chosen in this test, so the dialog gets no function to call.
    AddFilesDialog dialog (*panel, { "wav" }, inputPaths, nullptr);
    // "gone since" was never created, so the start folder is one step up, at albums.
    dialog.setLastFolder (remembered.getChildFile ("gone since").getFullPathName());
    // A folder since removed: its nearest parent that is still there.
    EXPECT_EQ (dialog.getStartFolder(), remembered);
    // A relative path is no folder to start in.
    dialog.setLastFolder ("music");
    EXPECT_EQ (dialog.getLastFolder(), juce::File());

    // Nothing chosen in this run: the remembered folder is written back as it was.
    SettingsFile collected (juce::File {});
    // The dialog above is the test's own, so the folders set on it do not reach the panel, which
    // still holds the one it was given. Collecting into an empty object shows that the panel
    // writes it itself.
    panel->collectSettings (collected);
    EXPECT_EQ (collected.getString (SettingKeys::addFolder, {}), remembered.getFullPathName());
}

// A batch keeps its settings as it starts, before it converts anything.
TEST_F (PanelTest, StartingABatchAsksForTheSettingsToBeKept)
{
    TemporaryFolder folder;

    struct Starts : BatchSession::Listener
    {
        void batchStarted() override
        {
            ++calls;
            // Read inside the call, because by the time the test can look, the worker has started
            // and ended.
            threadRunningAtCall = writeThread.isThreadRunning() ? 1 : 0;
        }

        int calls = 0;
        // -1 means that the call never came, so the check for 0 below cannot pass by accident.
        int threadRunningAtCall = -1;
    } starts;

    panel->getSession().addListener (&starts);

    ui (*panel).inputFilesEditor->setText (writeShortWav (folder.getChildFile ("a.wav")).getFullPathName());
    // Called directly, without a posted click, so the batch starts before this returns and no
    // messages have to run first.
    panel->buttonClicked (ui (*panel).startButton.get());
    waitForBatchEnd();

    // The listener lives in this test's body while the panel outlives it, so it has to be taken
    // off. A failed ASSERT inside waitForBatchEnd returns from that helper alone, so this line is
    // still reached.
    panel->getSession().removeListener (&starts);
    EXPECT_EQ (starts.calls, 1);
    EXPECT_EQ (starts.threadRunningAtCall, 0);
}
