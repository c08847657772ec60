#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The batch log: read-only text that stays quick however long it grows,
    since only the lines in view are drawn (a text editor lays out its whole
    text on every change, which stalls the window once a log has tens of
    thousands of lines). Whole lines are selected with the mouse or the
    keyboard and copied with the pop-up menu or Ctrl+C. It uses the colours
    of a TextEditor, so it looks like the input box.

    Message thread only. */
class LogView : public juce::Component,
                private juce::ScrollBar::Listener
{
public:
    LogView();
    ~LogView() override;

    /** Appends text; a line break in it starts a new line. Scrolls to the end
        if the view was showing the end. */
    void appendText (const juce::String& text);

    void setText (const juce::String& text);
    void clear();

    /** The lines joined by line breaks. */
    juce::String getText() const;
    int getTotalNumChars() const noexcept { return totalChars; }
    int getNumLines() const noexcept { return lines.size(); }

    /** The selected lines, inclusive; -1 when nothing is selected. */
    juce::Range<int> getSelectedLines() const noexcept;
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

private:
    void scrollBarMoved (juce::ScrollBar*, double) override { repaint(); }

    void addLines (const juce::String& text);
    void updateScrollBars();
    bool isShowingEnd() const;
    void scrollToEnd();
    int getLineHeight() const;
    juce::Rectangle<int> getTextArea() const;
    int getLineAt (int y) const;
    void showMenu();

    juce::StringArray lines { juce::String() };
    int totalChars = 0;
    float widestLine = 0.0f;
    juce::Font font { 14.0f };
    int anchorLine = -1, cursorLine = -1;
    juce::ScrollBar verticalBar { true }, horizontalBar { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogView)
};
