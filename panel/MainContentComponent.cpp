#include "MainContentComponent.h"

#include "EntryPath.h"
#include "HID_Write_Thread.h"
#include "InputFormatTable.h"
#include "SettingKeys.h"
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

    makeLabel (bitUnitLabel, TRANS ("bit"), juce::Justification::centredLeft);
    makeLabel (hzUnitLabel, TRANS ("Hz"), juce::Justification::centredLeft);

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

    makeLabel (statusLabel, {}, juce::Justification::centredLeft);
    makeButton (clearInputButton, TRANS ("Clear input files"));
    makeSelector (sampleRateBox);
    makeSelector (bitDepthBox);
    makeLabel (sampleRateLabel, TRANS ("Sample rate:"), juce::Justification::centredRight);
    makeLabel (bitDepthLabel, TRANS ("Bit depth:"), juce::Justification::centredRight);
    makeSelector (channelBox);
    makeLabel (channelLabel, TRANS ("Channels:"), juce::Justification::centredRight);
    makeButton (addFileButton, Wording::translateUtf8 ("Add audio files…"));
    makeButton (addFolderButton, Wording::translateUtf8 ("Add a folder…"));

    // Not one of the form's fixed widgets: it lies over the status row only
    // while a batch runs, so the layout of the others is unchanged.
    progressBar = std::make_unique<juce::ProgressBar> (progressValue);
    addChildComponent (progressBar.get());

    makeOutputFolderRow();

    setSize (800, 600);
    fillSelectors();
    startTimer (refreshTimerId, 100);
    applyRunState (Idle);
}

MainContentComponent::~MainContentComponent()
{
    // The worker writes into this panel and reads its formats: it must be
    // gone before anything here is.
    if (writeThread.owner == &mailbox)
    {
        writeThread.stopAndWait();
        writeThread.owner = nullptr;
    }

    outputFolderDialog = nullptr;
    outputFolderLabel = nullptr;
    outputFolderBox = nullptr;
    openOutputFolderButton = nullptr;
    progressBar = nullptr;
    bitUnitLabel = nullptr;
    hzUnitLabel = nullptr;
    startButton = nullptr;
    outputLogEditor = nullptr;
    inputFilesEditor = nullptr;
    statusLabel = nullptr;
    clearInputButton = nullptr;
    sampleRateBox = nullptr;
    bitDepthBox = nullptr;
    sampleRateLabel = nullptr;
    bitDepthLabel = nullptr;
    channelBox = nullptr;
    channelLabel = nullptr;
    addFileButton = nullptr;
    addFolderButton = nullptr;
    setLookAndFeel (nullptr);
}

juce::Label* MainContentComponent::makeLabel (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Justification justification)
{
    label = std::make_unique<juce::Label> ("new label", text);
    addAndMakeVisible (label.get());
    label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label.get();
}

juce::TextButton* MainContentComponent::makeButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text)
{
    button = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (button.get());
    button->setButtonText (text);
    button->addListener (this);
    return button.get();
}

juce::ComboBox* MainContentComponent::makeSelector (std::unique_ptr<juce::ComboBox>& box)
{
    box = std::make_unique<juce::ComboBox> ("new combo box");
    addAndMakeVisible (box.get());
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centredLeft);
    box->setTextWhenNothingSelected ({});
    box->setTextWhenNoChoicesAvailable ({});
    box->addListener (this);
    return box.get();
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

    place (*bitUnitLabel, 408, h - 40, 32, 24);
    place (*hzUnitLabel, 208, h - 40, 28, 24);
    place (*startButton, w - 160, h - 40, 144, 24);
    place (*outputLogEditor, 16, 253, w - 32, h - 341);
    place (*inputFilesEditor, 16, 16, w - 32, 201);
    place (*statusLabel, 272, 221, w - 429, 32);
    place (*clearInputButton, w - 141, 225, 120, 24);
    place (*sampleRateBox, 104, h - 40, 104, 24);
    place (*bitDepthBox, 336, h - 40, 72, 24);
    place (*sampleRateLabel, 16, h - 40, 88, 24);
    // The labels reach left into the gap after the unit before them, so
    // that a longer text keeps its full width.
    place (*bitDepthLabel, 248, h - 40, 88, 24);
    place (*channelBox, 528, h - 40, 88, 24);
    place (*channelLabel, 448, h - 40, 80, 24);
    place (*addFileButton, 16, 225, 120, 24);
    place (*addFolderButton, 144, 225, 120, 24);

    // The output folder's row, above the bottom row.
    place (*outputFolderLabel, 16, h - 72, 104, 24);
    place (*outputFolderBox, 120, h - 72, w - 304, 24);
    place (*openOutputFolderButton, w - 176, h - 72, 160, 24);

    // The bar takes the middle of the status row, inset from the label's edges.
    progressBar->setBounds (statusLabel->getBounds().reduced (4, 4));
}

void MainContentComponent::comboBoxChanged (juce::ComboBox* box)
{
    // The choices are only read when a batch starts; choosing a folder is
    // the one item that does something at once.
    if (box != outputFolderBox.get())
        return;

    // The box keeps showing the choice in force until a folder is chosen.
    if (box->getSelectedId() == chooseFolderItemId)
    {
        box->setSelectedId (outputFolderItemInForce, juce::dontSendNotification);
        chooseOutputFolder();
    }
    else if (box->getSelectedId() != 0)
    {
        outputFolderItemInForce = box->getSelectedId();
    }
}

//==============================================================================
void MainContentComponent::makeOutputFolderRow()
{
    makeLabel (outputFolderLabel, TRANS ("Output folder:"), juce::Justification::centredRight);
    makeSelector (outputFolderBox);
    makeButton (openOutputFolderButton, TRANS ("Open output folder"));
    openOutputFolderButton->setEnabled (false);

    openFolder = [this] (const juce::File& folder)
    {
        if (FolderOpener::open (folder) == FolderOpener::Outcome::noProgram)
            setStatusText (TRANS ("no program to open the folder was found (xdg-open, gio or a file manager)"));
    };

    setOutputFolderChoice ({});
}

MainContentComponent::OutputFolderChoice MainContentComponent::getOutputFolderChoice() const
{
    return { outputFolderItemInForce != chosenFolderItemId, chosenOutputFolder };
}

void MainContentComponent::setOutputFolderChoice (const OutputFolderChoice& choice)
{
    chosenOutputFolder = juce::File::isAbsolutePath (choice.folder) ? juce::File (choice.folder).getFullPathName() : juce::String();

    outputFolderBox->clear (juce::dontSendNotification);
    outputFolderBox->addItem (TRANS ("Next to each input"), nextToEachInputItemId);

    if (chosenOutputFolder.isNotEmpty())
        outputFolderBox->addItem (chosenOutputFolder, chosenFolderItemId);

    outputFolderBox->addSeparator();
    outputFolderBox->addItem (Wording::translateUtf8 ("Choose a folder…"), chooseFolderItemId);

    const auto useFolder = ! choice.nextToEachInput && chosenOutputFolder.isNotEmpty();
    outputFolderItemInForce = useFolder ? chosenFolderItemId : nextToEachInputItemId;
    outputFolderBox->setSelectedId (outputFolderItemInForce, juce::dontSendNotification);
}

void MainContentComponent::chooseOutputFolder()
{
    if (outputFolderDialog == nullptr)
    {
        // The dialog lives as long as this panel, so its answer never
        // arrives after the panel is gone.
        outputFolderDialog = std::make_unique<OutputFolderDialog> (*this, [this] (const juce::File& folder)
                                                                   { setOutputFolderChoice ({ false, folder.getFullPathName() }); });
    }

    outputFolderDialog->open (TRANS ("Choose the output folder"), juce::File (chosenOutputFolder.isNotEmpty() ? chosenOutputFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
}

void MainContentComponent::rememberGivenFolders (const juce::StringArray& paths)
{
    for (const auto& folder : InputPaths::findFolders (paths))
        givenFolders.addIfNotAlreadyThere (folder);
}

//==============================================================================
namespace
{
/** The three selectors: the parameter list's group each shows, whether its
    texts are translated, and the setting that remembers its value. */
struct Selector
{
    const char* groupKey;
    std::unique_ptr<juce::ComboBox> MainContentComponent::*box;
    bool translated;
    const char* settingKey;
};

const Selector selectors[] = {
    { "samplerate", &MainContentComponent::sampleRateBox, false, SettingKeys::sampleRate },
    { "bit", &MainContentComponent::bitDepthBox, false, SettingKeys::bitDepth },
    { "channel", &MainContentComponent::channelBox, true, SettingKeys::channels },
};
} // namespace

void MainContentComponent::fillSelectors()
{
    for (const auto& selector : selectors)
    {
        auto& box = *(this->*selector.box);
        const auto texts = parameterList.getTexts (selector.groupKey);
        box.clear();

        for (int i = 0; i < texts.size(); ++i)
        {
            const auto itemText = selector.translated ? TRANS (texts[i]) : texts[i];

            if (itemText.isNotEmpty())
                box.addItem (itemText, i + 1);
        }

        box.setSelectedItemIndex (parameterList.getDefaultIndex (selector.groupKey), juce::sendNotificationAsync);
    }
}

int MainContentComponent::selectedParameterValue (juce::ComboBox& box, const char* groupKey, int fallback) const
{
    return parameterList.getValue (groupKey, box.getSelectedItemIndex(), fallback);
}

//==============================================================================
void MainContentComponent::setStatusText (const juce::String& text)
{
    const juce::MessageManagerLock messageManagerLock;
    statusLabel->setText (text, juce::dontSendNotification);
}

juce::String MainContentComponent::getStatusRowText() const
{
    return progressBar->isVisible() ? progressText : statusLabel->getText();
}

void MainContentComponent::setProgressText (const juce::String& text)
{
    progressText = text;
    progressBar->setTextToDisplay (text);
}

//==============================================================================
juce::StringArray MainContentComponent::splitEntries (const juce::String& inputText)
{
    return InputPaths::splitEntries (inputText);
}

void MainContentComponent::buttonClicked (juce::Button* button)
{
    if (button == startButton.get())
        startBatch();
    else if (button == clearInputButton.get())
    {
        inputFilesEditor->clear();
        givenFolders.clear();
    }
    else if (button == openOutputFolderButton.get())
    {
        if (folderToOpen.isDirectory() && openFolder != nullptr)
            openFolder (folderToOpen);
    }
    else if (button == addFileButton.get())
        chooseFileToAdd();
    else if (button == addFolderButton.get())
        chooseFolderToAdd();
}

void MainContentComponent::startBatch()
{
    // What the worker posted since the last tick decides what this press
    // is for.
    timerCallback (refreshTimerId);

    // The batch is over but its log is still going in: this press is for
    // the Stop still showing, so show the rest now instead of starting anew.
    if (pendingRunState == Finished)
    {
        showLog (mailbox.take (std::numeric_limits<int>::max()));
        applyRunState (std::exchange (pendingRunState, -1));
        return;
    }

    if (writeThread.isThreadRunning())
    {
        if (runState == Converting)
        {
            startButton->setButtonText (TRANS ("Stopping"));
            writeThread.stopRequested = true;
            return;
        }

        // The last batch has posted its end and is returning: let it go
        // rather than take this press for a Stop of a batch that is over.
        writeThread.waitForThreadToExit (-1);
    }

    // A notice from before the batch is no news about it.
    noticeUntilMs = 0.0;

    // Typed folders and file URIs become the files they name on the
    // worker's side, so that a huge tree, or a share that stopped
    // answering, never holds the window; the worker gets plain paths and
    // the progress counts files. Should a Stop leave the walk behind, each
    // line is reported as not started.
    const auto text = inputFilesEditor->getText();
    juce::StringArray lines;

    for (const auto& line : InputPaths::splitEntries (text))
        if (line.isNotEmpty())
            lines.add (InputPaths::toPath (line));

    outputLogEditor->clear();
    mailbox.clear (walkingEntries);
    batchTallyKnown = false;
    pendingRunState = -1;
    applyRunState (Converting);

    writeThread.findEntries = [paths = inputPaths, text, folders = givenFolders, before = writeThread.inputFiles]
    {
        const auto found = paths.forStart (text, folders);

        // Each entry's base folder stays at the entry's index.
        InputPaths::StartEntries entries;
        entries.paths = before;

        for (int i = 0; i < before.size(); ++i)
            entries.baseFolders.add ({});

        entries.paths.addArray (found.paths);
        entries.baseFolders.addArray (found.baseFolders);
        return entries;
    };

    writeThread.inputBaseFolders.clear();
    writeThread.inputFiles.addArray (lines);

    const auto choice = getOutputFolderChoice();
    batchOutputFolder = choice.nextToEachInput ? juce::String() : choice.folder;
    writeThread.outputFolder = batchOutputFolder;

    const auto rate = selectedParameterValue (*sampleRateBox, "samplerate", 44100);
    const auto bits = selectedParameterValue (*bitDepthBox, "bit", 16);
    const auto channels = selectedParameterValue (*channelBox, "channel", 1);

    writeThread.owner = &mailbox;
    writeThread.numChannels = channels;
    writeThread.sampleRate = rate;
    writeThread.bitsPerSample = bits;

    if (onBatchStarting != nullptr)
        onBatchStarting();

    if (! writeThread.isThreadRunning())
        writeThread.startThread();
}

//==============================================================================
void MainContentComponent::timerCallback (int timerId)
{
    if (timerId != refreshTimerId)
        return;

    // The state comes with the lines posted before it, or word that more
    // are waiting.
    const auto reports = mailbox.take (maxLogLinesPerTick);

    if (reports.hasTally)
    {
        batchTally = reports.tally;
        batchTallyKnown = true;
    }

    if (reports.runState >= 0)
        pendingRunState = reports.runState;

    showLog (reports);

    // The end of a batch shows once its whole log does.
    if (pendingRunState >= 0 && (pendingRunState != Finished || ! reports.moreLines))
        applyRunState (std::exchange (pendingRunState, -1));

    refreshProgress();
}

void MainContentComponent::showLog (const BatchMailbox::Reports& reports)
{
    if (reports.lines.isEmpty())
        return;

    // Only the new lines go into the view, a bounded number per tick, so a
    // flood of lines never holds up the window. Each starts a line.
    outputLogEditor->appendLines (reports.lines, LogView::marksOf (reports.kinds));
}

void MainContentComponent::applyRunState (int state)
{
    const auto converting = state == Converting;
    runState = state;

    addFileButton->setEnabled (! converting);
    addFolderButton->setEnabled (! converting);
    startButton->setButtonText (converting ? TRANS ("Stop") : TRANS ("Start"));
    inputFilesEditor->setEnabled (! converting);
    clearInputButton->setEnabled (! converting);
    outputFolderBox->setEnabled (! converting);
    openOutputFolderButton->setEnabled (! converting && folderToOpen.isDirectory());

    if (converting)
    {
        setStatusText (TRANS ("converting"));
        batchShowing = true;
        batchStartMs = juce::Time::getMillisecondCounterHiRes();
        timeLeft.reset();
        progressValue = 0.0;
        setProgressText (TRANS ("converting"));
        progressBar->setVisible (true);
    }
    else if (state == Idle)
    {
        setStatusText ({});
    }
    else
    {
        batchShowing = false;
        progressBar->setVisible (false);
        outputLogEditor->appendText (TRANS ("done_string"));
        setStatusText (batchTallyKnown ? batchTally.statusText() : TRANS ("all done"));

        // A batch that wrote nothing leaves the folder of the last one.
        if (batchTallyKnown && batchTally.firstWritten.isNotEmpty())
            folderToOpen = batchOutputFolder.isNotEmpty() ? juce::File (batchOutputFolder) : EntryPath::toPath (batchTally.firstWritten).getParent().toFile();

        openOutputFolderButton->setEnabled (folderToOpen.isDirectory());

        if (onBatchFinished != nullptr)
            onBatchFinished();

        dumpStateForTests();
    }
}

void MainContentComponent::refreshProgress()
{
    if (! batchShowing)
        return;

    const auto progress = mailbox.getProgress();
    const auto done = progress.entriesDone;
    const auto total = progress.entriesTotal;

    // The bar follows the work done, each file weighed by its size; without
    // weights, files count alike, those in progress by their fraction.
    if (progress.workDone >= 0.0)
        progressValue = juce::jlimit (0.0, 1.0, progress.workDone);
    else
        progressValue = total > 0 ? juce::jlimit (0.0, 1.0, (done + juce::jlimit (0.0, (double) juce::jmax (0, total - done), progress.fractionInProgress)) / total) : 0.0;

    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - batchStartMs) / 1000.0;
    timeLeft.add (elapsed, progressValue);

    // A notice covers the progress for a few seconds, then gives way to it.
    if (juce::Time::getMillisecondCounterHiRes() < noticeUntilMs)
        setProgressText (noticeText);
    else
        setProgressText (describeProgress (progress, progressValue, timeLeft.secondsLeft()));
}

juce::String MainContentComponent::describeProgress (const BatchMailbox::Progress& progress, double fractionOfWork, std::optional<double> secondsLeft)
{
    // Before the batch's first report, its folders are being walked.
    if (progress.entriesTotal == walkingEntries)
        return TRANS ("looking for the files in the folders");

    auto text = TRANS ("converting") + " " + juce::String (progress.entriesDone) + " / " + juce::String (progress.entriesTotal);

    // The share of the work, so one long file shows that it moves.
    text = Wording::aside (text, juce::String ((int) std::floor (juce::jlimit (0.0, 1.0, fractionOfWork) * 100.0)) + "%");

    if (secondsLeft.has_value() && fractionOfWork < 1.0)
        text = Wording::list ({ text, TRANS ("%s left").replace ("%s", formatTimeLeft (*secondsLeft)) });

    // The name alone: the bar is too short for a path, and the name says
    // which file it is.
    if (progress.entryStarted.isNotEmpty() && progress.entriesDone < progress.entriesTotal)
        text = Wording::labelled (text, juce::File::createFileWithoutCheckingPath (progress.entryStarted).getFileName());

    return text;
}

void MainContentComponent::dumpStateForTests() const
{
    // The window tests cannot read a label back from a real window: when
    // they name a file here, the status row and the log go into it at the
    // end of each batch.
    const auto path = juce::SystemStats::getEnvironmentVariable ("SONDREL_TEST_STATE_DUMP", {});
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    juce::File (path).replaceWithText (statusLabel->getText() + "\n" + outputLogEditor->getText(), false, false, "\n");
}

juce::String MainContentComponent::formatTimeLeft (double seconds)
{
    const auto whole = (juce::int64) std::ceil (juce::jmax (0.0, seconds));
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;

    if (hours > 0)
        return juce::String::formatted ("%d:%02d:%02d", (int) hours, (int) minutes, (int) secs);

    return juce::String::formatted ("%d:%02d", (int) minutes, (int) secs);
}

//==============================================================================
bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    // Buttons take Return themselves; Space presses them too, as everywhere
    // else on the desktop.
    if (key == juce::KeyPress::spaceKey)
    {
        for (auto* button : { startButton.get(), clearInputButton.get(), addFileButton.get(), addFolderButton.get(), openOutputFolderButton.get() })
        {
            if (button->hasKeyboardFocus (false))
            {
                if (button->isEnabled())
                    button->triggerClick();

                return true;
            }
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
    rememberGivenFolders (paths);
    showLookingForFiles();
    dropWalk->walk (paths, [this, afterwards = std::move (afterwards)] (const InputPaths::Drop& drop)
                    {
        endLookingForFiles();
        insertDropped (drop);
        reportAdded (drop.lines.size(), whyNothingAdded (drop));
        if (afterwards)
            afterwards(); });
}

void MainContentComponent::insertDropped (const InputPaths::Drop& drop)
{
    const auto& lines = drop.lines;
    if (lines.isEmpty())
        return;

    // Gathered first and inserted once: one step to undo.
    auto insertion = lines.joinIntoString ("\n");

    // Each path goes on a line of its own: if the caret's line already
    // holds text, start a new line first; end with a line break unless
    // the next line's own follows.
    inputFilesEditor->moveCaretToEndOfLine (false);
    const auto caret = inputFilesEditor->getCaretPosition();
    if (caret > 0 && inputFilesEditor->getTextInRange ({ caret - 1, caret }) != "\n")
        insertion = "\n" + insertion;
    if (inputFilesEditor->getTextInRange ({ caret, caret + 1 }) != "\n")
        insertion += "\n";

    inputFilesEditor->insertAtCaret (insertion);
}

void MainContentComponent::showLookingForFiles()
{
    showNotice (TRANS ("looking for the files in the folders"));
}

void MainContentComponent::endLookingForFiles()
{
    // The next walk queued, if any, is still looking.
    if (dropWalk->isWalking())
        return;

    if (noticeText == TRANS ("looking for the files in the folders"))
    {
        if (statusLabel->getText() == noticeText)
            setStatusText ({});
        noticeText.clear();
        noticeUntilMs = 0.0;
    }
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
            showNotice (whyNone);
        return;
    }

    if (batchShowing || writeThread.isThreadRunning())
    {
        showNotice (Wording::count (linesAdded, NEEDS_TRANS ("added for the next batch: 1 file"), NEEDS_TRANS ("added for the next batch: %d files")));
        return;
    }

    // What was added is plain to see: an earlier notice is no longer news.
    if (noticeText.isNotEmpty() && statusLabel->getText() == noticeText)
        setStatusText ({});
    noticeText.clear();
}

void MainContentComponent::showNotice (const juce::String& text)
{
    noticeText = text;
    noticeUntilMs = juce::Time::getMillisecondCounterHiRes() + noticeMilliseconds;

    // The bar lies over the status row during a batch: it shows the notice
    // for a while instead of its progress.
    if (batchShowing)
        setProgressText (text);
    else
        setStatusText (text);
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
    if (paths.isEmpty())
        return;

    // One insertion for all of them, one step to undo. Never leave an empty
    // line, and never join a path onto another.
    auto insertion = paths.joinIntoString ("\n");
    inputFilesEditor->moveCaretToEnd();
    const auto end = inputFilesEditor->getCaretPosition();

    if (end > 0 && inputFilesEditor->getTextInRange ({ end - 1, end }) != "\n")
        insertion = "\n" + insertion;

    inputFilesEditor->insertAtCaret (insertion);
}

void MainContentComponent::applySettings (const SettingsFile& settings)
{
    for (const auto& selector : selectors)
    {
        // Kept by value: a value the list no longer has leaves the default.
        constexpr auto none = std::numeric_limits<int>::min();
        const auto value = settings.getInt (selector.settingKey, none, none, std::numeric_limits<int>::max());
        const auto index = value != none ? parameterList.getValues (selector.groupKey).indexOf (value) : -1;
        auto& box = *(this->*selector.box);

        if (index >= 0 && index < box.getNumItems())
            box.setSelectedItemIndex (index, juce::dontSendNotification);
    }

    const auto addFolder = settings.getString (SettingKeys::addFolder, {});
    if (addFolder.isNotEmpty())
    {
        makeAddDialog();
        addFilesDialog->setLastFolder (addFolder);
    }

    setOutputFolderChoice ({ settings.getInt (SettingKeys::outputNextToInput, 1, 0, 1) != 0,
                             settings.getString (SettingKeys::outputFolder, {}) });
}

void MainContentComponent::collectSettings (SettingsFile& settings) const
{
    for (const auto& selector : selectors)
    {
        const auto index = (this->*selector.box)->getSelectedItemIndex();
        if (index >= 0)
            settings.setInt (selector.settingKey, selectedParameterValue (*(this->*selector.box), selector.groupKey, 0));
    }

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
            addInputPaths (paths);
            reportAdded (paths.size(), outputsLeftOut > 0 ? TRANS ("only this program's own outputs: nothing added") : juce::String());
        },
        [this] (const juce::String& folder)
        {
            // Its files as a drop of it gives them, at the end as an Add puts them.
            rememberGivenFolders ({ folder });
            showLookingForFiles();
            dropWalk->walk ({ folder }, [this] (const InputPaths::Drop& drop)
                            {
                endLookingForFiles();
                addInputPaths (drop.lines);
                reportAdded (drop.lines.size(), whyNothingAdded (drop)); });
        });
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
