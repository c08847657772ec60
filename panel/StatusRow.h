#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

/** The row under the input list: the status text, the progress bar that
    lies over it while a batch runs, and the notices (what a drop added
    during a batch, why one added nothing) that cover either for a while.

    Its widgets are the panel's children: the label is made with the row,
    the bar by makeBar, after the form's fixed widgets, so that it lies over
    the label. Message thread only, but setText, which is safe anywhere. */
class StatusRow
{
public:
    explicit StatusRow (juce::Component& panel);

    /** Makes the bar, hidden until a batch. */
    void makeBar (juce::Component& panel);

    /** Places the row for a panel of width `w`. */
    void layOut (int w);

    /** Sets the status text; safe from any thread. */
    void setText (const juce::String& text);

    /** What the row shows: the bar's text while it shows, else the label's. */
    juce::String getShownText() const;

    /** The label's own text, under the bar or not. */
    juce::String getLabelText() const { return label->getText(); }

    /** A batch starts: the bar shows over the row. */
    void beginBatch();

    /** The batch's end is shown: the bar goes. */
    void endBatch();

    bool isShowingBatch() const noexcept { return bar != nullptr && bar->isVisible(); }

    /** The batch's progress, its text behind a notice while one shows. */
    void setProgress (double value, const juce::String& text);

    /** Shows `text` for noticeMilliseconds: in the bar during a batch,
        else as the status text. */
    void showNotice (const juce::String& text);

    /** Ends the notice showing, if it is `text` (any, if empty). */
    void withdrawNotice (const juce::String& text = {});

    /** A notice from before a batch is no news about it. */
    void expireNotice() noexcept { noticeUntilMs = 0.0; }

    /** How long a notice stays in the progress bar before the progress
        comes back. */
    int noticeMilliseconds = 4000;

    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::ProgressBar> bar;

private:
    void setBarText (const juce::String& text);

    double progressValue = 0.0;
    juce::String progressText;
    // The last notice and until when it covers the progress in the bar.
    juce::String noticeText;
    double noticeUntilMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (StatusRow)
};
