/*
 * Checks, outside Windows, that the three file dialogs show a notice when neither zenity nor
 * kdialog can be found. PATH is pointed at an empty folder before the dialogs are made; then each
 * way of opening one is tried in turn, and the alert window is looked up among the modal
 * components and closed. Without a display the test is skipped.
 */
#include "AddFilesDialog.h"
#include "LogSaveDialog.h"
#include "OutputFolderDialog.h"
#include "PanelTestSupport.h"

#include <cstdlib>

// JUCE's chooser is the system's on Windows; only Linux needs a notice.
#if ! JUCE_WINDOWS
TEST_F (PanelTest, WithoutZenityOrKdialogEachFileDialogSaysWhatToInstall)
{
    // JUCE lays an alert window out on a display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    TemporaryFolder folder;
    const auto emptyPath = folder.getChildFile ("bin");
    ASSERT_TRUE (emptyPath.createDirectory());

    // The dialogs look for their programs when they are made. PATH comes
    // back however the test ends.
    struct PathBack
    {
        // A failed ASSERT returns from the test early, and the destructor still puts PATH back. It
        // runs before the temporary folder's, which was declared earlier.
        ~PathBack() { ::setenv ("PATH", old.toRawUTF8(), 1); }
        const juce::String old = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    } pathBack;
    ::setenv ("PATH", emptyPath.getFullPathName().toRawUTF8(), 1);

    const ParameterList parameters;
    const InputPaths inputPaths (parameters);
    AddFilesDialog addDialog (*panel, { "wav" }, inputPaths, [] (const juce::StringArray&, int) {});
    OutputFolderDialog folderDialog (*panel, [] (const juce::File&) {});
    LogSaveDialog saveDialog (*panel, [] (const juce::File&) {});

    const std::pair<const char*, std::function<void()>> dialogs[] = {
        { "add files", [&]
          { addDialog.open ("Add audio files", "Audio files"); } },
        { "add a folder", [&]
          { addDialog.openFolder ("Add a folder"); } },
        { "output folder", [&]
          { folderDialog.open ("Output folder", folder.get()); } },
        { "save log", [&]
          { saveDialog.open ("Save log"); } },
    };

    for (const auto& [name, open] : dialogs)
    {
        SCOPED_TRACE (name);
        open();
        // The notice is looked for after pending messages have run.
        runMessages();

        auto& modal = *juce::ModalComponentManager::getInstance();
        ASSERT_EQ (modal.getNumModalComponents(), 1);
        auto* notice = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0));
        ASSERT_NE (notice, nullptr) << "another dialog than the notice";
        EXPECT_EQ (notice->getName(), "No file dialog");

        // Closing finishes through the message loop, so it has to run before the next row, which
        // expects exactly one modal component. The pointer is not used after this.
        notice->exitModalState (0);
        runMessages();
    }
}
#endif
