#include "MainContentComponent.h"

#include "FormWidgets.h"
#include "InputFormatTable.h"
#include "SettingKeys.h"
#include "TestListener.h"
#include "Wording.h"

namespace
{
const juce::Colour panelColour (0xffc6c6c6);
const juce::Colour startButtonColour (0xff5bc4fd);
const juce::Colour dropHighlightColour (0xff1a6fc4);
} // namespace

MainContentComponent::MainContentComponent()
{
    setLookAndFeel (&panelLookAndFeel);

    // The walk keeps a copy of the rules: it may outlive this panel.
    dropWalk = std::make_unique<DropWalk> ([rules = inputPaths] (const juce::StringArray& paths)
                                           { return rules.examineDrop (paths); });

    // Made first: the children keep their order of old.
    targetSelectors = std::make_unique<TargetSelectors> (*this, parameterList);

    makeButton (startButton, TRANS ("Start"));
    startButton->setColour (juce::TextButton::buttonColourId, startButtonColour);

    outputLogEditor = std::make_unique<LogView>();
    outputLogEditor->setName ("new text editor");
    outputLogEditor->onStatus = [this] (const juce::String& text)
    { setStatusText (text); };
    addAndMakeVisible (outputLogEditor.get());

    inputFilesEditor = std::make_unique<InputListEditor> ("new text editor");
    inputFilesEditor->onPasteNotWhole = [this]
    { setStatusText (TRANS ("the paste could not be taken whole; nothing was pasted")); };
    addAndMakeVisible (inputFilesEditor.get());
    inputFilesEditor->setReturnKeyStartsNewLine (true);
    inputFilesEditor->setReadOnly (false);
    inputFilesEditor->setScrollbarsShown (true);
    inputFilesEditor->setCaretVisible (true);
    inputFilesEditor->setPopupMenuEnabled (true);
    inputFilesEditor->setText ({});
    // Until something is in the list, it says what to do with it.
    inputFilesEditor->setTextToShowWhenEmpty (TRANS ("Drop audio files or folders here, or type paths, one per line"), juce::Colours::grey);

    statusRow = std::make_unique<StatusRow> (*this);
    makeButton (clearInputButton, TRANS ("Clear input files"));
    makeButton (addFileButton, Wording::translateUtf8 ("Add audio files…"));
    makeButton (addFolderButton, Wording::translateUtf8 ("Add a folder…"));

    statusRow->makeBar (*this);

    outputFolderRow = std::make_unique<OutputFolderRow> (*this);
    outputFolderRow->onStatus = [this] (const juce::String& text)
    { setStatusText (text); };

    // The form's keys work wherever the focus is in it: each child hears
    // them before it takes them for itself.
    for (auto* child : getChildren())
        child->addKeyListener (this);

    setSize (800, 600);
    startTimer (refreshTimerId, 100);
    applyRunState (Idle);
}

MainContentComponent::~MainContentComponent()
{
    for (auto* child : getChildren())
        child->removeKeyListener (this);

    outputFolderRow = nullptr;
    startButton = nullptr;
    outputLogEditor = nullptr;
    inputFilesEditor = nullptr;
    clearInputButton = nullptr;
    addFileButton = nullptr;
    addFolderButton = nullptr;
    targetSelectors = nullptr;
    statusRow = nullptr;
    setLookAndFeel (nullptr);
}

juce::Label* MainContentComponent::makeLabel (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification)
{
    return &FormWidgets::makeLabel (*this, label, text, justification);
}

juce::TextButton* MainContentComponent::makeButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text)
{
    auto& made = FormWidgets::makeButton (*this, button, text);
    made.addListener (this);
    return &made;
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

void MainContentComponent::paintOverChildren (juce::Graphics& g)
{
    if (! dropHighlighted)
        return;

    // A tint over the list and an outline around it, drawn over whatever
    // the list shows.
    const auto area = inputFilesEditor->getBounds().toFloat();
    g.setColour (dropHighlightColour.withAlpha (0.12f));
    g.fillRect (area);
    g.setColour (dropHighlightColour);
    g.drawRect (area.expanded (2.0f), 3.0f);
}

void MainContentComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Sizes that come out negative on a small panel are clamped to zero.
    auto place = [] (juce::Component& c, int x, int y, int width, int height)
    {
        c.setBounds (x, y, juce::jmax (0, width), juce::jmax (0, height));
    };

    place (*startButton, w - 160, h - 40, 144, 24);
    place (*outputLogEditor, 16, 253, w - 32, h - 341);
    place (*inputFilesEditor, 16, 16, w - 32, 201);
    place (*clearInputButton, w - 141, 225, 120, 24);
    place (*addFileButton, 16, 225, 120, 24);
    place (*addFolderButton, 144, 225, 120, 24);

    targetSelectors->layOut (h);

    // The output folder's row, above the bottom row.
    outputFolderRow->layOut (w, h);
    statusRow->layOut (w);
}

void MainContentComponent::rememberGivenFolders (const juce::StringArray& paths)
{
    for (const auto& folder : InputPaths::findFolders (paths))
        givenFolders.addIfNotAlreadyThere (folder);
}

//==============================================================================
int MainContentComponent::selectedParameterValue (juce::ComboBox& box, const char* groupKey, int fallback) const
{
    return targetSelectors->selectedValue (box, groupKey, fallback);
}

//==============================================================================
void MainContentComponent::setStatusText (const juce::String& text)
{
    statusRow->setText (text);
}

juce::String MainContentComponent::getStatusRowText() const
{
    return statusRow->getShownText();
}

void MainContentComponent::focusInputList()
{
    inputFilesEditor->grabKeyboardFocus();
}

juce::String MainContentComponent::getInputText() const
{
    return inputFilesEditor->getText();
}

//==============================================================================
juce::StringArray MainContentComponent::splitEntries (const juce::String& inputText)
{
    return InputPaths::splitEntries (inputText);
}

void MainContentComponent::buttonClicked (juce::Button* button)
{
    if (button == startButton.get())
        startOrStop();
    else if (button == clearInputButton.get())
    {
        inputFilesEditor->clear();
        givenFolders.clear();
    }
    else if (button == addFileButton.get())
        chooseFileToAdd();
    else if (button == addFolderButton.get())
        chooseFolderToAdd();
}

void MainContentComponent::startOrStop()
{
    // What the worker posted since the last tick decides what this press
    // is for.
    timerCallback (refreshTimerId);

    // The batch is over but its log is still going in: this press is for
    // the Stop still showing, so show the rest now instead of starting anew.
    if (session.isEndPending())
    {
        show (session.tick (std::numeric_limits<int>::max()));
        return;
    }

    if (session.isRunning() && runState == Converting)
    {
        stopBatch();
        return;
    }

    // A notice from before the batch is no news about it.
    statusRow->expireNotice();

    outputLogEditor->clear();
    inputFilesEditor->clearLineMarks();
    applyRunState (Converting);

    BatchSession::Request request;
    request.inputText = inputFilesEditor->getText();
    request.givenFolders = givenFolders;
    request.outputFolder = outputFolderRow->getFolderForBatch();
    request.sampleRate = targetSelectors->getSampleRate();
    request.bitsPerSample = targetSelectors->getBitsPerSample();
    request.numChannels = targetSelectors->getNumChannels();
    session.start (request);
}

void MainContentComponent::stopBatch()
{
    startButton->setButtonText (TRANS ("Stopping"));
    session.stop();
}

//==============================================================================
void MainContentComponent::timerCallback (int timerId)
{
    if (timerId == refreshTimerId)
        show (session.tick (maxLogLinesPerTick));
}

void MainContentComponent::show (const BatchSession::Snapshot& snapshot)
{
    // Only the new lines go into the view, a bounded number per tick, so a
    // flood of lines never holds up the window. Each starts a line.
    if (! snapshot.lines.isEmpty())
        outputLogEditor->appendLines (snapshot.lines, LogView::marksOf (snapshot.kinds));

    for (const auto& [line, mark] : snapshot.marks)
        inputFilesEditor->setLineMark (line, mark);

    if (snapshot.runState == Finished)
    {
        outputLogEditor->appendText ("\n\n" + snapshot.closingText);
        setStatusText (snapshot.statusText);

        // A batch that wrote nothing leaves the folder of the last one.
        if (snapshot.folderToOpen != juce::File())
            outputFolderRow->setFolderToOpen (snapshot.folderToOpen);
    }

    if (snapshot.runState >= 0)
        applyRunState (snapshot.runState);

    if (snapshot.showingProgress)
        statusRow->setProgress (snapshot.progress, snapshot.progressText);
}

void MainContentComponent::applyRunState (int state)
{
    const auto converting = state == Converting;
    runState = state;

    // The list and the Add buttons are about to be disabled, which would
    // leave the focus nowhere and Escape unheard: Stop takes it.
    if (converting && hasKeyboardFocus (true))
        startButton->grabKeyboardFocus();

    addFileButton->setEnabled (! converting);
    addFolderButton->setEnabled (! converting);
    startButton->setButtonText (converting ? TRANS ("Stop") : TRANS ("Start"));
    inputFilesEditor->setEnabled (! converting);
    clearInputButton->setEnabled (! converting);
    outputFolderRow->setBatchRunning (converting);

    if (converting)
    {
        statusRow->beginBatch();
    }
    else if (state == Idle)
    {
        setStatusText ({});
    }
    else
    {
        statusRow->endBatch();
        dumpStateForTests();
    }
}

void MainContentComponent::dumpStateForTests() const
{
    // The window tests cannot read a label back from a real window: the
    // status row and the log go to their listener at the end of each batch.
    if (auto* listener = TestListener::get())
        listener->runStateReached (statusRow->getLabelText() + "\n" + outputLogEditor->getText());
}

//==============================================================================
bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    return keyPressed (key, this);
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto idle = runState != Converting;

    if (key == juce::KeyPress (juce::KeyPress::returnKey, command, 0) || key == juce::KeyPress (juce::KeyPress::F5Key))
    {
        if (idle && startButton->isEnabled())
            startOrStop();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        if (runState == Converting && session.isRunning())
            stopBatch();
        return runState == Converting;
    }

    if (key == juce::KeyPress ('o', command, 0) || key == juce::KeyPress ('o', command | juce::ModifierKeys::shiftModifier, 0))
    {
        if (idle)
        {
            if (key.getModifiers().isShiftDown())
                chooseFolderToAdd();
            else
                chooseFileToAdd();
        }
        return true;
    }

    // Buttons take Return themselves; Space presses them too, as everywhere
    // else on the desktop.
    if (key == juce::KeyPress::spaceKey)
    {
        if (auto* button = dynamic_cast<juce::Button*> (origin); button != nullptr && button->hasKeyboardFocus (false))
        {
            if (button->isEnabled())
                button->triggerClick();

            return true;
        }
    }

    return false;
}

//==============================================================================
juce::StringArray MainContentComponent::getAcceptedExtensions()
{
    juce::StringArray extensions;

    for (const auto& entry : InputFormatTable::getEntries())
        extensions.add (entry.extension);

    return extensions;
}

bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void MainContentComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    setDropHighlighted (true);
}

void MainContentComponent::fileDragMove (const juce::StringArray&, int, int)
{
    setDropHighlighted (true);
}

void MainContentComponent::fileDragExit (const juce::StringArray&)
{
    setDropHighlighted (false);
}

void MainContentComponent::setDropHighlighted (bool highlighted)
{
    if (dropHighlighted == highlighted)
        return;

    dropHighlighted = highlighted;
    repaint (inputFilesEditor->getBounds().expanded (4));
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without an exit.
    setDropHighlighted (false);
    addDroppedPaths (files);
}

void MainContentComponent::addDroppedPaths (const juce::StringArray& paths, std::function<void()> afterwards)
{
    // During a batch the list is disabled but takes the lines all the same:
    // the batch has its own copy of its entries.
    addWalked (paths, Place::atCaret, std::move (afterwards));
}

void MainContentComponent::addWalked (const juce::StringArray& paths, Place place, std::function<void()> afterwards)
{
    rememberGivenFolders (paths);
    showLookingForFiles();
    dropWalk->walk (paths, [this, place, afterwards = std::move (afterwards)] (const InputPaths::Drop& drop)
                    {
        endLookingForFiles();
        insertLines (drop.lines, place);
        reportAdded (drop.lines.size(), whyNothingAdded (drop));
        if (afterwards)
            afterwards(); });
}

void MainContentComponent::insertLines (const juce::StringArray& lines, Place place)
{
    if (lines.isEmpty())
        return;

    // Gathered first and inserted once: one step to undo.
    auto insertion = lines.joinIntoString ("\n");

    // Each path goes on a line of its own: if the line before holds text,
    // start a new line first. At the caret, end with a line break unless
    // the next line's own follows.
    if (place == Place::atEnd)
        inputFilesEditor->moveCaretToEnd();
    else
        inputFilesEditor->moveCaretToEndOfLine (false);

    const auto caret = inputFilesEditor->getCaretPosition();
    if (caret > 0 && inputFilesEditor->getTextInRange ({ caret - 1, caret }) != "\n")
        insertion = "\n" + insertion;
    if (place == Place::atCaret && inputFilesEditor->getTextInRange ({ caret, caret + 1 }) != "\n")
        insertion += "\n";

    inputFilesEditor->insertAtCaret (insertion);
}

void MainContentComponent::showLookingForFiles()
{
    statusRow->showNotice (TRANS ("looking for the files in the folders"));
}

void MainContentComponent::endLookingForFiles()
{
    // The next walk queued, if any, is still looking.
    if (dropWalk->isWalking())
        return;

    statusRow->withdrawNotice (TRANS ("looking for the files in the folders"));
}

juce::String MainContentComponent::whyNothingAdded (const InputPaths::Drop& drop)
{
    if (drop.foldersOfOutputsOnly > 0)
        return TRANS ("only this program's own outputs: nothing added");

    if (drop.foldersWithoutAudio > 1)
        return TRANS ("no audio files in these folders");

    if (drop.foldersWithoutAudio == 1)
        return TRANS ("no audio files in this folder");

    return {};
}

void MainContentComponent::reportAdded (int linesAdded, const juce::String& whyNone)
{
    if (linesAdded == 0)
    {
        if (whyNone.isNotEmpty())
            statusRow->showNotice (whyNone);
        return;
    }

    if (session.isShowing() || session.isRunning())
    {
        statusRow->showNotice (Wording::count (linesAdded, NEEDS_TRANS ("added for the next batch: 1 file"), NEEDS_TRANS ("added for the next batch: %d files")));
        return;
    }

    // What was added is plain to see: an earlier notice is no longer news.
    statusRow->withdrawNotice();
}

void MainContentComponent::addInputFile (const juce::File& file)
{
    addInputFiles ({ file });
}

void MainContentComponent::addInputFiles (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getFullPathName());

    addInputPaths (paths);
}

void MainContentComponent::addInputPaths (const juce::StringArray& paths)
{
    insertLines (paths, Place::atEnd);
}

void MainContentComponent::applySettings (const SettingsFile& settings)
{
    targetSelectors->applySettings (settings);

    const auto addFolder = settings.getString (SettingKeys::addFolder, {});
    if (addFolder.isNotEmpty())
    {
        makeAddDialog();
        addFilesDialog->setLastFolder (addFolder);
    }

    outputFolderRow->setChoice ({ settings.getInt (SettingKeys::outputNextToInput, 1, 0, 1) != 0,
                                  settings.getString (SettingKeys::outputFolder, {}) });
}

void MainContentComponent::collectSettings (SettingsFile& settings) const
{
    targetSelectors->collectSettings (settings);

    if (addFilesDialog != nullptr && addFilesDialog->getLastFolder() != juce::File())
        settings.setString (SettingKeys::addFolder, addFilesDialog->getLastFolder().getFullPathName());

    const auto output = getOutputFolderChoice();
    settings.setInt (SettingKeys::outputNextToInput, output.nextToEachInput ? 1 : 0);
    settings.setString (SettingKeys::outputFolder, output.folder);
}

void MainContentComponent::makeAddDialog()
{
    if (addFilesDialog != nullptr)
        return;

    // The dialog lives as long as this panel, so its answer never arrives
    // after the panel is gone. The files and the folder dialogs are one, so
    // they share the last folder and only one is open at a time.
    addFilesDialog = std::make_unique<AddFilesDialog> (
        *this,
        getAcceptedExtensions(),
        inputPaths,
        [this] (const juce::StringArray& paths, int outputsLeftOut)
        {
            insertLines (paths, Place::atEnd);
            reportAdded (paths.size(), outputsLeftOut > 0 ? TRANS ("only this program's own outputs: nothing added") : juce::String());
        },
        // Its files as a drop of it gives them, at the end as an Add puts them.
        [this] (const juce::String& folder)
        { addWalked ({ folder }, Place::atEnd, {}); });
}

void MainContentComponent::chooseFileToAdd()
{
    makeAddDialog();
    addFilesDialog->open (TRANS ("Add audio files"), TRANS ("Audio files"));
}

void MainContentComponent::chooseFolderToAdd()
{
    makeAddDialog();
    addFilesDialog->openFolder (TRANS ("Add a folder of audio files"));
}
