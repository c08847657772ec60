#include "MainContentComponent.h"

#include "AudioFormats.h"
#include "HID_Write_Thread.h"
#include "InputFormatTable.h"

namespace
{
const juce::Colour panelColour (0xffc6c6c6);
const juce::Colour startButtonColour (0xff5bc4fd);
} // namespace

MainContentComponent::MainContentComponent()
{
    setLookAndFeel (&panelLookAndFeel);
    registerAudioFormats (formatManager);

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
    inputFilesEditor->setMultiLine (true, true);
    inputFilesEditor->setReturnKeyStartsNewLine (true);
    inputFilesEditor->setReadOnly (false);
    inputFilesEditor->setScrollbarsShown (true);
    inputFilesEditor->setCaretVisible (true);
    inputFilesEditor->setPopupMenuEnabled (true);
    inputFilesEditor->setText ({});
    // Until something is in the list, it says what to do with it.
    inputFilesEditor->setTextToShowWhenEmpty (TRANS ("you can drag audio file to here"), juce::Colours::grey);

    makeLabel (statusLabel, {}, juce::Justification::centredLeft);
    makeButton (clearInputButton, TRANS ("Clear Input Files"));
    makeSelector (sampleRateBox);
    makeSelector (bitDepthBox);
    makeLabel (sampleRateLabel, TRANS ("Sample Rate:"), juce::Justification::centredRight);
    makeLabel (bitDepthLabel, TRANS ("Bit Depth:"), juce::Justification::centredRight);
    makeSelector (channelBox);
    makeLabel (channelLabel, TRANS ("Channel:"), juce::Justification::centredRight);
    makeButton (addFileButton, TRANS ("Add an audio file"));

    // Not one of the form's fixed widgets: it lies over the status row only
    // while a batch runs, so the layout of the others is unchanged.
    progressBar = std::make_unique<juce::ProgressBar> (progressValue);
    addChildComponent (progressBar.get());

    setSize (800, 600);
    fillSelectors();
    startTimer (refreshTimerId, 100);
    setRunState (Idle);
}

MainContentComponent::~MainContentComponent()
{
    // The worker writes into this panel and reads its formats: it must be
    // gone before anything here is.
    if (writeThread.owner == this)
    {
        writeThread.stopAndWait();
        writeThread.owner = nullptr;
    }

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
    place (*outputLogEditor, 16, 253, w - 32, h - 309);
    place (*inputFilesEditor, 16, 16, w - 32, 201);
    place (*statusLabel, 144, 221, w - 301, 32);
    place (*clearInputButton, w - 141, 225, 120, 24);
    place (*sampleRateBox, 104, h - 40, 104, 24);
    place (*bitDepthBox, 336, h - 40, 72, 24);
    place (*sampleRateLabel, 16, h - 40, 88, 24);
    place (*bitDepthLabel, 264, h - 40, 72, 24);
    place (*channelBox, 528, h - 40, 88, 24);
    place (*channelLabel, 472, h - 40, 56, 24);
    place (*addFileButton, 16, 225, 120, 24);

    // The bar takes the middle of the status row, inset from the label's edges.
    progressBar->setBounds (statusLabel->getBounds().reduced (4, 4));
}

void MainContentComponent::comboBoxChanged (juce::ComboBox*)
{
    // The choices are only read when a batch starts.
}

//==============================================================================
void MainContentComponent::fillSelectors()
{
    struct Group
    {
        const char* key;
        juce::ComboBox* box;
        bool translated;
    };

    for (const auto& group : { Group { "samplerate", sampleRateBox.get(), false },
                               Group { "bit", bitDepthBox.get(), false },
                               Group { "channel", channelBox.get(), true } })
    {
        const auto texts = parameterList.getTexts (group.key);
        group.box->clear();

        for (int i = 0; i < texts.size(); ++i)
        {
            const auto itemText = group.translated ? TRANS (texts[i]) : texts[i];

            if (itemText.isNotEmpty())
                group.box->addItem (itemText, i + 1);
        }

        group.box->setSelectedItemIndex (parameterList.getDefaultIndex (group.key), juce::sendNotificationAsync);
    }
}

int MainContentComponent::selectedParameterValue (juce::ComboBox& box, const char* groupKey, int fallback) const
{
    return parameterList.getValue (groupKey, box.getSelectedItemIndex(), fallback);
}

//==============================================================================
void MainContentComponent::appendLog (const juce::String& line)
{
    const juce::ScopedLock lock (sharedStateLock);
    logText.add (line);
    logChanged = true;
}

void MainContentComponent::setRunState (int newState)
{
    const juce::ScopedLock lock (sharedStateLock);
    runState = newState;
    runStateChanged = true;
}

void MainContentComponent::setProgress (int entriesDone, int entriesTotal, double fractionInProgress)
{
    progressFraction = fractionInProgress;
    progressTotal = entriesTotal;
    progressDone = entriesDone;
}

void MainContentComponent::setWorkDone (double fractionOfBatch)
{
    progressWork = fractionOfBatch;
}

void MainContentComponent::setTally (const BatchTally& tally)
{
    const juce::ScopedLock lock (sharedStateLock);
    batchTally = tally;
    batchTallyKnown = true;
}

void MainContentComponent::setStatusText (const juce::String& text)
{
    const juce::MessageManagerLock messageManagerLock;
    statusLabel->setText (text, juce::dontSendNotification);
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
        inputFilesEditor->clear();
    else if (button == addFileButton.get())
        chooseFileToAdd();
}

void MainContentComponent::startBatch()
{
    // The batch is over but its log is still going in: this press is for
    // the Stop still showing, so show the rest now instead of starting anew.
    if (pendingRunState == Finished)
    {
        refreshLog (std::numeric_limits<int>::max());
        applyRunState (std::exchange (pendingRunState, -1));
        return;
    }

    if (writeThread.isThreadRunning())
    {
        int state;
        {
            const juce::ScopedLock lock (sharedStateLock);
            state = runState;
        }

        if (state == Converting)
        {
            startButton->setButtonText (TRANS ("Stopping"));
            writeThread.stopRequested = true;
            return;
        }

        // The last batch has posted its end and is returning: let it go
        // rather than take this press for a Stop of a batch that is over.
        writeThread.waitForThreadToExit (-1);
    }

    setRunState (Converting);

    // Typed folders and file URIs become the files they name here, so the
    // worker gets plain paths and the progress counts files.
    const auto entries = inputPaths.forStart (inputFilesEditor->getText());

    outputLogEditor->clear();
    {
        const juce::ScopedLock lock (sharedStateLock);
        logText.clear();
        logChanged = false;
    }
    logShownLines = 0;

    writeThread.inputFiles.addArray (entries);

    const auto rate = selectedParameterValue (*sampleRateBox, "samplerate", 44100);
    const auto bits = selectedParameterValue (*bitDepthBox, "bit", 16);
    const auto channels = selectedParameterValue (*channelBox, "channel", 1);

    writeThread.owner = this;
    writeThread.numChannels = channels;
    writeThread.sampleRate = rate;
    writeThread.bitsPerSample = bits;

    setProgress (0, writeThread.inputFiles.size(), 0.0);
    progressWork = -1.0;
    {
        const juce::ScopedLock lock (sharedStateLock);
        batchTallyKnown = false;
    }

    if (! writeThread.isThreadRunning())
        writeThread.startThread();
}

//==============================================================================
void MainContentComponent::timerCallback (int timerId)
{
    if (timerId != refreshTimerId)
        return;

    // The state is taken before the log: every line posted before the end
    // of the batch is then in the log taken after it.
    {
        const juce::ScopedLock lock (sharedStateLock);

        if (runStateChanged)
        {
            runStateChanged = false;
            pendingRunState = runState;
        }
    }

    const auto logComplete = refreshLog (maxLogLinesPerTick);

    // The end of a batch shows once its whole log does.
    if (pendingRunState >= 0 && (pendingRunState != Finished || logComplete))
    {
        const auto state = std::exchange (pendingRunState, -1);
        applyRunState (state);
    }

    refreshProgress();
}

bool MainContentComponent::refreshLog (int maxLines)
{
    juce::String newText;
    bool appendOnly = false, complete = true;

    {
        const juce::ScopedLock lock (sharedStateLock);
        if (! logChanged)
            return true;

        appendOnly = logShownLines >= 0 && logShownLines <= logText.size();
        const auto first = appendOnly ? logShownLines : 0;
        const auto count = appendOnly ? juce::jmin (maxLines, logText.size() - first) : logText.size();

        // Each line is preceded by its line break.
        if (count > 0)
            newText = "\n" + logText.joinIntoString ("\n", first, count);

        logShownLines = first + count;
        complete = logShownLines == logText.size();
        logChanged = ! complete;
    }

    // Only the new lines go into the view, a bounded number per tick, so a
    // flood of lines never holds up the window.
    if (appendOnly)
        outputLogEditor->appendText (newText);
    else
        outputLogEditor->setText (newText);

    return complete;
}

void MainContentComponent::applyRunState (int state)
{
    const auto converting = state == Converting;

    addFileButton->setEnabled (! converting);
    startButton->setButtonText (converting ? TRANS ("Stop") : TRANS ("Start"));
    inputFilesEditor->setEnabled (! converting);
    clearInputButton->setEnabled (! converting);

    if (converting)
    {
        setStatusText (TRANS ("converting"));
        batchShowing = true;
        batchStartMs = juce::Time::getMillisecondCounterHiRes();
        progressValue = 0.0;
        progressBar->setTextToDisplay (TRANS ("converting"));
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

        // The done text is part of the view, not of the worker's log.
        {
            const juce::ScopedLock lock (sharedStateLock);
            logShownLines = -1;
            setStatusText (batchTallyKnown ? batchTally.statusText() : TRANS ("all done"));
        }

        if (onBatchFinished != nullptr)
            onBatchFinished();

        dumpStateForTests();
    }
}

void MainContentComponent::refreshProgress()
{
    if (! batchShowing)
        return;

    const auto done = progressDone.load();
    const auto total = progressTotal.load();
    const auto fraction = progressFraction.load();
    const auto work = progressWork.load();

    // The bar follows the work done, each file weighed by its size; without
    // weights, files count alike, those in progress by their fraction.
    if (work >= 0.0)
        progressValue = juce::jlimit (0.0, 1.0, work);
    else
        progressValue = total > 0 ? juce::jlimit (0.0, 1.0, (done + juce::jlimit (0.0, (double) juce::jmax (0, total - done), fraction)) / total) : 0.0;

    auto text = TRANS ("converting") + " " + juce::String (done) + " / " + juce::String (total);

    // A time left only once there is enough behind it to go by.
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - batchStartMs) / 1000.0;
    if (elapsed >= 3.0 && progressValue >= 0.005 && progressValue < 1.0)
        text << ", " << TRANS ("%s left").replace ("%s", formatTimeLeft (elapsed * (1.0 - progressValue) / progressValue));

    progressBar->setTextToDisplay (text);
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
        for (auto* button : { startButton.get(), clearInputButton.get(), addFileButton.get() })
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
    return ! writeThread.isThreadRunning();
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (writeThread.isThreadRunning())
        return;

    const auto lines = inputPaths.forDrop (files);

    if (lines.isEmpty())
        return;

    // Gathered first and inserted once: the editor re-lays out its whole text
    // on every insertion, which a folder of thousands of files would feel.
    auto insertion = lines.joinIntoString ("\n") + "\n";

    // Each path goes on a line of its own: if the caret's line already holds
    // text, start a new line first.
    inputFilesEditor->moveCaretToEndOfLine (false);
    const auto caret = inputFilesEditor->getCaretPosition();
    if (caret > 0 && inputFilesEditor->getTextInRange ({ caret - 1, caret }) != "\n")
        insertion = "\n" + insertion;

    inputFilesEditor->insertTextAtCaret (insertion);
}

void MainContentComponent::addInputFile (const juce::File& file)
{
    addInputFiles ({ file });
}

void MainContentComponent::addInputFiles (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return;

    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (file.getFullPathName());

    // One insertion for all of them: the editor re-lays out its whole text on
    // each. Never leave an empty line, and never join a path onto another.
    auto insertion = paths.joinIntoString ("\n");
    inputFilesEditor->moveCaretToEnd();
    const auto end = inputFilesEditor->getCaretPosition();

    if (end > 0 && inputFilesEditor->getTextInRange ({ end - 1, end }) != "\n")
        insertion = "\n" + insertion;

    inputFilesEditor->insertTextAtCaret (insertion);
}

void MainContentComponent::chooseFileToAdd()
{
    if (addFilesDialog == nullptr)
    {
        // The dialog lives as long as this panel, so its answer never
        // arrives after the panel is gone.
        addFilesDialog = std::make_unique<AddFilesDialog> (*this,
                                                           getAcceptedExtensions(),
                                                           [this] (const juce::Array<juce::File>& files)
                                                           { addInputFiles (files); });
    }

    addFilesDialog->open (TRANS ("Add audio files"), TRANS ("Audio files"));
}
