#pragma once

#include "ClipboardText.h"
#include "EntryMark.h"
#include "InputListText.h"
#include "TextLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/** The input box: a plain-text editor of one path per line that stays quick
    with a hundred thousand lines. A TextEditor lays out its whole text on
    every change and walks the whole selection on every repaint, which froze
    the window for minutes after a Select All of a big list; this one keeps
    the text as lines and lays out and draws only the lines in view. Lines do
    not wrap: a long one scrolls sideways.

    It does what a text box does: typing (also through an input method),
    the caret keys with Shift, Home/End, Page Up/Down, Backspace/Delete,
    Return, Ctrl+A, Ctrl+C/X/V and Ctrl/Shift+Insert, Shift+Delete, undo and
    redo, mouse selection, the wheel and a pop-up menu. Tab is left to move
    the focus on. Its colours are a TextEditor's, so the look and feel's
    text-box colours apply.

    The paste (Ctrl+V, Shift+Insert and the pop-up menu's Paste) takes the
    clipboard whole or not at all. A list of tens of thousands of paths is a
    normal paste here, and JUCE's X11 clipboard read cuts it short without a
    word. On X11 the clipboard is read on a helper thread (X11SelectionReader)
    and inserted at the caret when it is in, so the window never waits for
    the owner; elsewhere JUCE's clipboard is read at once.

    Message thread only, like any component. */
class InputListEditor : public juce::Component,
                        public juce::TextInputTarget,
                        public juce::TooltipClient,
                        private juce::ScrollBar::Listener,
                        private juce::Timer
{
public:
    /** What a read of the clipboard gave. */
    struct Pasted
    {
        enum class Kind
        {
            text, ///< the whole text, perhaps empty
            notWhole, ///< it could not be taken whole: nothing is inserted
            askJuce ///< no X display, or this program owns the clipboard: JUCE's clipboard has it whole
        };

        Kind kind = Kind::text;
        /** Already in lines, as the list keeps them: a large paste is never
            one more copy of the whole. */
        TextLines text;
    };

    /** Reads the clipboard; may block, and should give up once `cancelled`
        is true. */
    using ClipboardReader = std::function<Pasted (const std::atomic<bool>& cancelled)>;

    /** A TextEditor's colour ids, so that its look-and-feel colours apply. */
    enum ColourIds
    {
        backgroundColourId = juce::TextEditor::backgroundColourId,
        textColourId = juce::TextEditor::textColourId,
        highlightColourId = juce::TextEditor::highlightColourId,
        highlightedTextColourId = juce::TextEditor::highlightedTextColourId,
        outlineColourId = juce::TextEditor::outlineColourId,
        focusedOutlineColourId = juce::TextEditor::focusedOutlineColourId
    };

    explicit InputListEditor (const juce::String& name = {});
    ~InputListEditor() override;

    /** Where copy and cut put their text: the clipboard, whole however
        large (other programs get it in pieces where needed). */
    std::function<void (const juce::String& text)> copyToClipboard = ClipboardText::copy;

    /** Called when a paste could not be taken whole. */
    std::function<void()> onPasteNotWhole;
    /** Called after every change of the text. */
    std::function<void()> onTextChange;

    /** Pastes the clipboard at the caret, whole or not at all. A paste
        asked for while another is still being read is ignored. */
    void pasteWhole();

    /** True while a paste is being read on the helper thread. */
    bool isPasting() const noexcept { return pasting; }

    /** Replaces where pasted text comes from; `onHelperThread` says whether
        the reader runs on a helper thread or on the message thread. */
    void setClipboardReader (ClipboardReader reader, bool onHelperThread);

    //==============================================================================
    /** The lines joined by line breaks ("\r\n" and "\r" become "\n"). */
    juce::String getText() const;
    /** Replaces the text, forgets the undo history and puts the caret at the
        start. */
    void setText (const juce::String& newText, bool sendTextChangeMessage = true);
    void clear();
    int getTotalNumChars() const override { return model.getTotalNumChars(); }
    int getNumLines() const noexcept { return model.getNumLines(); }
    juce::String getTextInRange (const juce::Range<int>& range) const override;
    /** Replaces the selection with the text. Text without a line break
        joins the typing just before it in one undoable step, as an input
        method's does. */
    void insertTextAtCaret (const juce::String& text) override;

    /** Replaces the selection with text the program adds (a drop, a chosen
        file), as one undoable step; unlike what is typed, also while the
        list is read-only, as during a batch. */
    void insertAtCaret (const juce::String& text);

    /** Replaces the selection with these lines (a paste, none of them
        holding a break), as one undoable step. Nothing while read-only. */
    void insertLines (std::vector<juce::String> newLines);

    int getCaretPosition() const override { return model.getCaret(); }
    void setCaretPosition (int index);
    void moveCaretToEnd();
    void moveCaretToEndOfLine (bool selecting);
    juce::Range<int> getHighlightedRegion() const override { return model.getSelection(); }
    void setHighlightedRegion (const juce::Range<int>& newRange) override;
    void selectAll();

    void copy();
    void cut();
    bool undo();
    bool redo();
    /** Ends the current undoable step: the next edit starts a new one. */
    void newTransaction() noexcept { model.newTransaction(); }

    void setReadOnly (bool shouldBeReadOnly);
    /** Also true while the editor is disabled. */
    bool isReadOnly() const noexcept { return readOnly || ! isEnabled(); }
    void setReturnKeyStartsNewLine (bool shouldStartNewLine) noexcept { returnKeyStartsNewLine = shouldStartNewLine; }
    bool getReturnKeyStartsNewLine() const noexcept { return returnKeyStartsNewLine; }
    void setScrollbarsShown (bool shouldBeShown);
    void setCaretVisible (bool shouldBeVisible);
    void setPopupMenuEnabled (bool shouldBeEnabled) noexcept { popupMenuEnabled = shouldBeEnabled; }
    /** Grey text shown while the editor is empty. */
    void setTextToShowWhenEmpty (const juce::String& text, juce::Colour colour);
    juce::String getTextToShowWhenEmpty() const { return textToShowWhenEmpty; }
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }

    /** Shows a mark in the gutter beside a line; lineIndex is the line's
        index as it was at the first mark since the last clearLineMarks, so
        lines added or removed since then leave the others' marks where
        they belong. A line edited loses its mark. The gutter is there
        while any line has a mark. */
    void setLineMark (int lineIndex, const EntryMark& mark);
    void clearLineMarks();
    /** The mark beside a line as it is now. */
    EntryMark getLineMark (int line) const;

    /** A line not converted tells its reason under the mouse. */
    juce::String getTooltip() override;
    /** The reason of a line not converted, at a point of the list. */
    juce::String getTooltipAt (juce::Point<int> position) const;

    /** Runs one of the pop-up menu's items (a StandardApplicationCommandIDs id). */
    void performPopupMenuAction (int menuItemID);

    //==============================================================================
    bool isTextInputActive() const override { return ! isReadOnly(); }
    void setTemporaryUnderlining (const juce::Array<juce::Range<int>>& underlinedRegions) override;
    juce::Rectangle<int> getCaretRectangleForCharIndex (int index) const override;
    int getCharIndexForPoint (juce::Point<int> point) const override;
    juce::RectangleList<int> getTextBounds (juce::Range<int> textRange) const override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void enablementChanged() override;
    void colourChanged() override { repaint(); }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    using Place = InputListText::Place;

    void scrollBarMoved (juce::ScrollBar*, double) override { repaint(); }
    void timerCallback() override;

    // The text
    Place placeOf (int index) const { return model.placeOf (index); }
    int indexOf (Place place) const { return model.indexOf (place); }
    /** An undoable replace, the caret after the new text. */
    void edit (int start, int end, const juce::String& newText, bool typing);
    /** Follows a replacement in the model: the widest line, the marks. */
    void linesReplaced (const InputListText::Replaced& replaced);
    void changed();
    void tellScreenReader (juce::AccessibilityEvent event);
    void deleteSelectionOr (int otherEnd);

    // The caret
    void moveCaretTo (int index, bool selecting);
    void moveCaretVertically (int lines, bool selecting);

    // Layout
    int getLineHeight() const;
    juce::Rectangle<int> getTextArea() const;
    int getVisibleLines() const;
    float getLineX (int line, int column) const;
    int getColumnAt (int line, float x) const;
    int getLineTop (int line) const;
    int getIndexAt (juce::Point<float> point) const;
    void measureLines (int first, int count);
    void updateScrollBars();
    void scrollToCaret();
    void repaintCaret();
    void showMenu();
    int getGutterWidth() const;
    /** Keeps the marks with their lines. */
    void moveMarks (const InputListText::Replaced& replaced);

    // The paste
    void insertPasted (Pasted pasted);
    void finishReading();
    /** Gives the whole text to the test listener, if there is one. */
    void dumpForTests() const;

    InputListText model;
    float widestLine = 0.0f;

    float wantedX = -1.0f;
    bool caretBlinkOn = true;
    juce::Array<juce::Range<int>> underlinings;

    bool readOnly = false, returnKeyStartsNewLine = true, scrollbarsShown = true;
    bool caretVisible = true, popupMenuEnabled = true;
    juce::String textToShowWhenEmpty;
    juce::Colour colourForEmptyText { juce::Colours::grey };
    juce::Font font { 14.0f };
    juce::ScrollBar verticalBar { true }, horizontalBar { false };

    // Parallel to the lines while any has a mark; and where each line of
    // the marked list is now (-1: edited away).
    std::vector<EntryMark> lineMarks;
    std::vector<int> markedLineAt;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    ClipboardReader clipboardReader;
    bool readOnHelperThread = false;
    std::thread readerThread;
    std::atomic<bool> cancelled { false };
    bool pasting = false;
    int pasteNumber = 0;
    // This editor's top-level X window, for the reader thread.
    std::atomic<unsigned long> nativeWindow { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputListEditor)
};
