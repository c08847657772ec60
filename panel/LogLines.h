#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The log's text apart from its view: its lines, each line's mark, and the
    selection, which is of whole lines. No drawing, so it is tested without
    a display; LogView draws it. Places in the text are characters, each
    line break one. */
class LogLines
{
public:
    /** What became of a line's entry, as far as the view shows it. */
    enum class Mark
    {
        plain, ///< not an entry's line, or not known
        written, ///< its output was written
        unchanged, ///< nothing written, and nothing wrong: the output exists, or the input is one already
        failed ///< nothing written because of a failure or a stop
    };

    /** Appends text; a line break in it starts a new line. Its lines are
        plain. Gives the first line changed (the last one, added to). */
    int appendText (const juce::String& text);
    /** Appends each text as a new line with the mark of the same index
        (plain where there is none); a text with breaks is several lines
        with its mark. Gives the first line added. */
    int appendLines (const juce::StringArray& texts, const std::vector<Mark>& marks);
    /** Replaces the text, its lines plain, nothing selected. */
    void setText (const juce::String& text);

    int getNumLines() const noexcept { return lines.size(); }
    const juce::String& getLine (int line) const noexcept { return lines.getReference (line); }
    Mark getMark (int line) const noexcept;
    int getTotalNumChars() const noexcept { return totalChars; }

    /** The lines joined by line breaks. */
    juce::String getText() const { return lines.joinIntoString ("\n"); }
    juce::String getTextInRange (juce::Range<int> range) const;
    /** Where a line starts in the text, and the line a place is in. */
    int getLineStart (int line) const;
    int getLineOfIndex (int index) const;

    /** The selected lines, inclusive; -1 when nothing is selected. */
    juce::Range<int> getSelectedLines() const noexcept;
    /** The line the selection was last moved to; -1 when none. */
    int getCursorLine() const noexcept { return cursorLine; }
    /** Selects from the anchor to the cursor line, both kept in the text. */
    void select (int anchor, int cursor);
    /** Moves the cursor line, the anchor staying unless not extending. */
    void moveCursorTo (int line, bool extending);
    void selectAll() { select (0, lines.size() - 1); }
    /** The selected lines joined by line breaks; empty with none. */
    juce::String getSelectedText() const;

private:
    void addLine (const juce::String& text, Mark mark);
    void updateLineStarts() const;

    juce::StringArray lines { juce::String() };
    std::vector<Mark> marks { Mark::plain };
    int totalChars = 0;
    int anchorLine = -1, cursorLine = -1;
    // Where each line starts; right for the lines before validStarts.
    mutable std::vector<int> lineStarts;
    mutable int validStarts = 0;
};
