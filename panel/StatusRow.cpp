#include "StatusRow.h"

#include "FormWidgets.h"

StatusRow::StatusRow (juce::Component& panel)
{
    FormWidgets::makeLabel (panel, label, {}, juce::Justification::centredLeft);
}

void StatusRow::makeBar (juce::Component& panel)
{
    // Not one of the form's fixed widgets: it lies over the status row only
    // while a batch runs, so the layout of the others is unchanged.
    bar = std::make_unique<juce::ProgressBar> (progressValue);
    panel.addChildComponent (bar.get());
}

void StatusRow::layOut (int w)
{
    label->setBounds (272, 221, juce::jmax (0, w - 429), 32);

    // The bar takes the middle of the row, inset from the label's edges.
    bar->setBounds (label->getBounds().reduced (4, 4));
}

void StatusRow::setText (const juce::String& text)
{
    const juce::MessageManagerLock messageManagerLock;
    label->setText (text, juce::dontSendNotification);
}

juce::String StatusRow::getShownText() const
{
    return bar->isVisible() ? progressText : label->getText();
}

void StatusRow::setBarText (const juce::String& text)
{
    progressText = text;
    bar->setTextToDisplay (text);
}

void StatusRow::beginBatch()
{
    setText (TRANS ("converting"));
    progressValue = 0.0;
    setBarText (TRANS ("converting"));
    bar->setVisible (true);
}

void StatusRow::endBatch()
{
    bar->setVisible (false);
}

void StatusRow::setProgress (double value, const juce::String& text)
{
    progressValue = value;

    // A notice covers the progress for a few seconds, then gives way to it.
    setBarText (juce::Time::getMillisecondCounterHiRes() < noticeUntilMs ? noticeText : text);
}

void StatusRow::showNotice (const juce::String& text)
{
    noticeText = text;
    noticeUntilMs = juce::Time::getMillisecondCounterHiRes() + noticeMilliseconds;

    // The bar lies over the row during a batch: it shows the notice for a
    // while instead of its progress.
    if (isShowingBatch())
        setBarText (text);
    else
        setText (text);
}

void StatusRow::withdrawNotice (const juce::String& text)
{
    if (noticeText.isEmpty() || (text.isNotEmpty() && noticeText != text))
        return;

    if (label->getText() == noticeText)
        setText ({});

    noticeText.clear();
    noticeUntilMs = 0.0;
}
