#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The input list's text apart from its view: the lines, the caret and the
    selection, the edits and their undo. No drawing and no keys, so that
    all of it is tested without a display; InputListEditor draws it and
    turns keys and the mouse into these calls.

    A place in the text is an index counted in characters (code points),
    each line break one character, as in a TextEditor. The lines never hold
    a break ("\r\n" and "\r" given are kept as "\n"). */
class InputListText
{
public:
    /** A place in the text: its line and its character in that line. */
    struct Place
    {
        int line = 0, column = 0;
    };

    /** What one replacement did to the lines, for the view to follow:
        `removed` lines from `firstLine` on became `inserted` lines; if
        `firstKept`, the first was only added to at its end. */
    struct Replaced
    {
        int firstLine = 0, removed = 1, inserted = 1;
        bool firstKept = false;
    };

    /** Called after each replacement (an edit, an undo, a redo). */
    std::function<void (const Replaced&)> onReplaced;

    //==============================================================================
    /** The lines joined by "\n". */
    juce::String getText() const { return getTextInRange ({ 0, totalChars }); }
    juce::String getTextInRange (juce::Range<int> range) const;
    int getTotalNumChars() const noexcept { return totalChars; }
    int getNumLines() const noexcept { return (int) lines.size(); }
    const juce::String& getLine (int line) const noexcept { return lines[(size_t) line]; }
    int getLineLength (int line) const noexcept { return lineLengths[(size_t) line]; }

    Place placeOf (int index) const;
    int indexOf (Place place) const;

    /** Replaces the text, forgets the undo history and puts the caret at the
        start. */
    void setText (const juce::String& text);

    //==============================================================================
    int getCaret() const noexcept { return caret; }
    int getAnchor() const noexcept { return anchor; }
    juce::Range<int> getSelection() const noexcept { return { juce::jmin (caret, anchor), juce::jmax (caret, anchor) }; }
    /** Moves the caret; unless selecting, the selection goes. Ends the
        typing step. */
    void moveCaretTo (int index, bool selecting);
    /** Selects from anchor to caret, keeping the typing step open (an input
        method selects its composition to replace it). */
    void select (int newAnchor, int newCaret);

    /** Where a word step from index goes: over white space, then one run
        of word characters or of other characters. */
    int wordStartBefore (int index) const;
    int wordEndAfter (int index) const;
    /** The run of word characters (or others) around a place, as a double
        click takes it; empty on an empty line. */
    juce::Range<int> wordAround (int index) const;

    //==============================================================================
    /** Replaces [start, end) with text, as an undoable step, the caret after
        it. Typed text without a line break joins the typing just before it
        in one step. False if there was nothing to do. */
    bool edit (int start, int end, const juce::String& text, bool typing);
    /** Replaces the selection with these lines (none holding a break), as
        one undoable step that shares their texts. */
    void insertLines (std::vector<juce::String> newLines);

    bool undo();
    bool redo();
    bool canUndo() const noexcept { return transactionsDone > 0; }
    bool canRedo() const noexcept { return transactionsDone < transactions.size(); }
    /** Ends the current undoable step: the next edit starts a new one. */
    void newTransaction() noexcept { typingOpen = false; }

private:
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

    void updateLineStarts() const;
    /** Replaces [start, end) with text whose line breaks are "\n" only. */
    void replace (int start, int end, const juce::String& text);
    /** The same with the text already in lines and their lengths. */
    void replaceLines (int start, int end, std::vector<juce::String> newLines, std::vector<int> newLengths);
    /** Keeps a replacement just made for undo, the caret after it. */
    void record (Edit change, int caretBefore, int anchorBefore, int charsBefore, bool typing);
    void redoEdit (const Edit& e);

    std::vector<juce::String> lines { juce::String() };
    std::vector<int> lineLengths { 0 };
    // Where each line starts; right for the lines before validStarts.
    mutable std::vector<int> lineStarts { 0 };
    mutable int validStarts = 1;
    int totalChars = 0;

    int caret = 0, anchor = 0;

    std::vector<Transaction> transactions;
    size_t transactionsDone = 0;
    bool typingOpen = false;
};
