/*
 * Keeps the choice of output place and shows it in a combo box whose last item is a command, not a
 * place. `itemInForce` holds the place that counts, and the box returns to it when the command is
 * picked. List picks and arrow keys end in comboBoxChanged, while a folder from the dialog goes
 * through setChoice, which rebuilds the list. The open button depends on both the batch state and
 * the folder, so either setter works it out anew.
 */
#include "OutputFolderRow.h"

#include "FolderOpener.h"
#include "FormWidgets.h"
#include "Wording.h"

OutputFolderRow::OutputFolderRow (juce::Component& parent)
    : panel (parent)
{
    FormWidgets::makeLabel (panel, label, TRANS ("Output folder:"), juce::Justification::centredRight);
    FormWidgets::makeSelector (panel, box).addListener (this);
    // JUCE asks key listeners before the component's own key handling, so the arrows are caught
    // here first.
    box->addKeyListener (this);
    FormWidgets::makeButton (panel, openButton, TRANS ("Open output folder")).addListener (this);
    openButton->setEnabled (false);

    openFolder = [this] (const juce::File& folder)
    {
        if (FolderOpener::open (folder) == FolderOpener::Outcome::noProgram && onStatus != nullptr)
            onStatus (TRANS ("no program to open the folder was found (xdg-open, gio or a file manager)"));
    };

    setChoice ({});
}

OutputFolderRow::~OutputFolderRow()
{
    // Must go before the members its callback sets: those declared after it would otherwise be
    // destroyed first.
    dialog = nullptr;
    box->removeKeyListener (this);
}

void OutputFolderRow::layOut (int w, int h)
{
    // Sizes that come out negative on a small panel are clamped to zero.
    auto place = [] (juce::Component& c, int x, int y, int width, int height)
    {
        c.setBounds (x, y, juce::jmax (0, width), juce::jmax (0, height));
    };

    // At width 776 the box spans 120 to 592 and the button 600 to 760, leaving a gap of 8 and a
    // margin of 16.
    place (*label, 16, h - 72, 104, 24);
    place (*box, 120, h - 72, w - 304, 24);
    place (*openButton, w - 176, h - 72, 160, 24);
}

void OutputFolderRow::setBatchRunning (bool running)
{
    batchRunning = running;
    box->setEnabled (! running);
    openButton->setEnabled (! running && folderToOpen.isDirectory());
}

void OutputFolderRow::setFolderToOpen (const juce::File& folder)
{
    folderToOpen = folder;
    openButton->setEnabled (! batchRunning && folderToOpen.isDirectory());
}

OutputFolderRow::Choice OutputFolderRow::getChoice() const
{
    return { itemInForce != chosenFolderItemId, chosenFolder };
}

juce::String OutputFolderRow::getFolderForBatch() const
{
    const auto choice = getChoice();
    return choice.nextToEachInput ? juce::String() : choice.folder;
}

void OutputFolderRow::setChoice (const Choice& choice)
{
    chosenFolder = juce::File::isAbsolutePath (choice.folder) ? juce::File (choice.folder).getFullPathName() : juce::String();

    box->clear (juce::dontSendNotification);
    box->addItem (TRANS ("Next to each input"), nextToEachInputItemId);

    if (chosenFolder.isNotEmpty())
        box->addItem (chosenFolder, chosenFolderItemId);

    box->addSeparator();
    box->addItem (Wording::translateUtf8 ("Choose a folder…"), chooseFolderItemId);

    // A folder is used only if one was kept: { false, "out" } is no full path, so item 1 comes
    // into force.
    const auto useFolder = ! choice.nextToEachInput && chosenFolder.isNotEmpty();
    itemInForce = useFolder ? chosenFolderItemId : nextToEachInputItemId;
    box->setSelectedId (itemInForce, juce::dontSendNotification);
}

void OutputFolderRow::comboBoxChanged (juce::ComboBox*)
{
    // The box keeps showing the choice in force until a folder is chosen.
    if (box->getSelectedId() == chooseFolderItemId)
    {
        // Reset before the dialog opens, so a cancel has nothing to undo, and silently, so this
        // method is not entered again.
        box->setSelectedId (itemInForce, juce::dontSendNotification);
        chooseFolder();
    }
    else if (box->getSelectedId() != 0)
    {
        // Id 0, no selection, never gets here.
        itemInForce = box->getSelectedId();
    }
}

bool OutputFolderRow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The box's own arrow keys step onto "Choose a folder..." and open the
    // dialog unasked: here they step between the places only.
    const auto up = key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey;
    const auto down = key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey;

    if (! up && ! down)
        return false;

    const auto hasFolder = chosenFolder.isNotEmpty();
    // With a folder, down gives item 2; without one it stays put. Up always gives item 1.
    const auto next = down && hasFolder ? chosenFolderItemId : (up ? nextToEachInputItemId : itemInForce);

    // Synchronous, so `itemInForce` is up to date before the next key.
    if (next != itemInForce)
        box->setSelectedId (next, juce::sendNotificationSync);

    // Taken even when nothing moves, or the box would step by itself.
    return true;
}

void OutputFolderRow::buttonClicked (juce::Button*)
{
    if (folderToOpen.isDirectory() && openFolder != nullptr)
        openFolder (folderToOpen);
}

void OutputFolderRow::chooseFolder()
{
    if (dialog == nullptr)
    {
        // The dialog lives as long as this row, so its answer never
        // arrives after the row is gone.
        dialog = std::make_unique<OutputFolderDialog> (panel, [this] (const juce::File& folder)
                                                       { setChoice ({ false, folder.getFullPathName() }); });
    }

    dialog->open (TRANS ("Choose the output folder"), juce::File (chosenFolder.isNotEmpty() ? chosenFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
}
