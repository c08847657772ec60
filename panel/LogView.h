#pragma once

#include "ClipboardText.h"
#include "LogLine.h"
#include "LogLines.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <unordered_map>
#include <vector>

class LogSaveDialog;

/** The batch log: read-only text that stays quick however long it grows,
    since only the lines in view are drawn (a text editor lays out its whole
    text on every change, which stalls the window once a log has tens of
    thousands of lines). Whole lines are selected with the mouse or the
    keyboard and copied with the pop-up menu or Ctrl+C, or the whole log is
    saved to a file from the menu. It uses the colours of a TextEditor, so
    it looks like the input box.

    Each line has a mark: a failed entry's line is drawn red with a cross in
    a narrow gutter at the left, one left unchanged with a grey dot. A line
    wider than the view has the middle of its paths shortened ("…"), so
    that the reason at its end stays in view. Marks and shortening are only
    drawn: copy and save give the lines' text as it is.

    Message thread only. */
class LogView : public juce::Component,
                private juce::ScrollBar::Listener
{
public:
    using Mark = LogLines::Mark;

    LogView();
    ~LogView() override;

    /** Appends text; a line break in it starts a new line. Scrolls to the end
        if the view was showing the end. Its lines are plain. */
    void appendText (const juce::String& text);

    /** Appends each text as a new line with the mark of the same index
        (plain where there is none). */
    void appendLines (const juce::StringArray& texts, const std::vector<Mark>& marks);

    /** The marks of the worker's lines: a summary line is plain. */
    static std::vector<Mark> marksOf (const std::vector<LogLine::Kind>& kinds);

    Mark getMark (int line) const noexcept;

    /** What a line is drawn as when `width` pixels are there for its text:
        the whole line when it fits, else with the middle of its paths
        shortened so that it fits, the rest (the arrow, the reason) whole;
        the whole line again if even the rest does not fit. */
    juce::String getDrawnText (int line, float width) const;

    /** Said on the status row: a save that failed. */
    std::function<void (const juce::String& text)> onStatus;

    /** Asks where to save the log (the pop-up menu's "Save log..."), then
        saves it there. */
    void chooseFileToSave();

    /** Writes the whole log into the file (see LogSaveDialog::writeAtomically);
        a failure is said through onStatus. */
    bool saveTo (const juce::File& file);

    /** Where a copy goes: the clipboard (replaceable for tests). */
    std::function<void (const juce::String& text)> copyToClipboard = ClipboardText::copy;

    void setText (const juce::String& text);
    void clear();

    /** The lines joined by line breaks. */
    juce::String getText() const;
    int getTotalNumChars() const noexcept { return model.getTotalNumChars(); }
    int getNumLines() const noexcept { return model.getNumLines(); }

    /** The text between two places, counted in characters, each line
        break one. */
    juce::String getTextInRange (juce::Range<int> range) const { return model.getTextInRange (range); }
    /** Where a line starts in the text, and the line a place is in. */
    int getLineStart (int line) const { return model.getLineStart (line); }
    int getLineOfIndex (int index) const { return model.getLineOfIndex (index); }

    /** The selected lines, inclusive; -1 when nothing is selected. */
    juce::Range<int> getSelectedLines() const noexcept { return model.getSelectedLines(); }
    void selectAll();
    void copySelection() const;

    void setFont (const juce::Font& newFont);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void scrollBarMoved (juce::ScrollBar*, double) override;

    /** Measures the lines from this one to the end. */
    void measureFrom (int line);
    void updateScrollBars();
    bool isShowingEnd() const;
    void scrollToEnd();
    void followTheEnd();
    int getLineHeight() const;
    juce::Rectangle<int> getTextArea() const;
    int getLineAt (int y) const;
    void showMenu();
    void clearMeasures();
    int getGutterWidth() const;
    void drawMark (juce::Graphics&, Mark, juce::Rectangle<float> box) const;

    LogLines model;
    /** Each line's whole width, measured once. */
    std::vector<float> widths { 0.0f };
    void tellScreenReader (juce::AccessibilityEvent event);

    /** The shortened form of lines drawn lately, for the width they were
        shortened to; only lines wider than the view are in it. */
    struct Shortened
    {
        juce::String text;
        float width;
    };
    mutable std::unordered_map<int, Shortened> shortened;
    mutable float shortenedFor = -1.0f;
    /** The line's shortened form for this width; nullptr if it fits whole. */
    const Shortened* getShortened (int line, float width) const;

    std::unique_ptr<LogSaveDialog> saveDialog;
    juce::Font font { 14.0f };
    juce::ScrollBar verticalBar { true }, horizontalBar { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogView)
};
