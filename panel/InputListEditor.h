#pragma once

#include "ClipboardText.h"
#include "EntryMark.h"
#include "TextLines.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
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
    /** The gutter's mark of a line, by its index in the list as it was when
        the batch started. */
    void setLineMark (int lineIndex, const EntryMark& mark);
    void clearLineMarks();

    /** The mark of a line; none where none was set. */
    EntryMark getLineMark (int lineIndex) const;

    void setText (const juce::String& newText, bool sendTextChangeMessage = true);
    void clear();
    int getTotalNumChars() const override { return totalChars; }
    int getNumLines() const noexcept { return (int) lines.size(); }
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

    int getCaretPosition() const override { return caret; }
    void setCaretPosition (int index);
    void moveCaretToEnd();
    void moveCaretToEndOfLine (bool selecting);
    juce::Range<int> getHighlightedRegion() const override { return { juce::jmin (caret, anchor), juce::jmax (caret, anchor) }; }
    void setHighlightedRegion (const juce::Range<int>& newRange) override;
    void selectAll();

    void copy();
    void cut();
    bool undo();
    bool redo();
    /** Ends the current undoable step: the next edit starts a new one. */
    void newTransaction() noexcept { typingOpen = false; }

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

private:
    /** A place in the text: its line and its character in that line. */
    struct Place
    {
        int line = 0, column = 0;
    };

    /** One replacement, enough to do and undo it. */
    struct Edit
    {
        int start = 0;
        juce::String removed, inserted;
        // A paste's lines instead of `inserted`, sharing the texts the list
        // holds.
        std::vector<juce::String> insertedLines;
        int removedLength = 0, insertedLength = 0;
    };

    /** What one undo takes back. */
    struct Transaction
    {
        std::vector<Edit> edits;
        int caretBefore = 0, anchorBefore = 0;
        int caretAfter = 0, anchorAfter = 0;
    };

    void scrollBarMoved (juce::ScrollBar*, double) override { repaint(); }
    void timerCallback() override;

    // The text
    Place placeOf (int index) const;
    int indexOf (Place place) const;
    void updateLineStarts() const;
    /** Replaces [start, end) with text whose line breaks are "\n" only. */
    void replace (int start, int end, const juce::String& text);
    /** The same with the text already in lines and their lengths. */
    void replaceLines (int start, int end, std::vector<juce::String> newLines, std::vector<int> newLengths);
    /** An undoable replace, the caret after the new text. */
    void edit (int start, int end, const juce::String& text, bool typing);
    /** Keeps a replacement just made for undo, the caret after it. */
    void record (Edit change, int caretBefore, int anchorBefore, int charsBefore, bool typing);
    void redoEdit (const Edit& e);
    void changed();
    void deleteSelectionOr (int otherEnd);
    /** Where copied and cut text goes to the clipboard. */

    // The caret
    void moveCaretTo (int index, bool selecting);
    void moveCaretVertically (int lines, bool selecting);
    int wordStartBefore (int index) const;
    int wordEndAfter (int index) const;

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

    // The paste
    void insertPasted (Pasted pasted);
    void finishReading();
    /** Writes the whole text where $SONDREL_TEST_INPUT_DUMP says, if it is set. */
    void dumpForTests() const;

    std::vector<juce::String> lines { juce::String() };
    std::map<int, EntryMark> lineMarks;
    std::vector<int> lineLengths { 0 };
    // Where each line starts; right for the lines before validStarts.
    mutable std::vector<int> lineStarts { 0 };
    mutable int validStarts = 1;
    int totalChars = 0;
    float widestLine = 0.0f;

    int caret = 0, anchor = 0;
    float wantedX = -1.0f;
    bool caretBlinkOn = true;
    juce::Array<juce::Range<int>> underlinings;

    std::vector<Transaction> transactions;
    size_t transactionsDone = 0;
    bool typingOpen = false;

    bool readOnly = false, returnKeyStartsNewLine = true, scrollbarsShown = true;
    bool caretVisible = true, popupMenuEnabled = true;
    juce::String textToShowWhenEmpty;
    juce::Colour colourForEmptyText { juce::Colours::grey };
    juce::Font font { 14.0f };
    juce::ScrollBar verticalBar { true }, horizontalBar { false };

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
