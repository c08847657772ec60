/*
 * Holds the log's lines with a mark for each, a running character count and a selection of whole
 * lines, and converts between character indexes and lines. appendText() first extends the last
 * line while appendLines() opens new ones; both add lines through addLine(), so that lines, marks
 * and totalChars grow together. Line starts are a cache that updateLineStarts() fills on demand:
 * appending leaves its valid part alone, and setText() resets it. There is always at least one
 * line, which the clamps to lines.size() - 1 rely on.
 */
#include "LogLines.h"

#include <algorithm>

int LogLines::appendText (const juce::String& text)
{
    // The last line grows: the starts up to it stay right.
    const auto changed = lines.size() - 1;
    auto lineStart = text.getCharPointer();
    bool first = true;

    const auto addPiece = [this, &first] (juce::String piece)
    {
        if (first)
        {
            totalChars += piece.length();
            lines.getReference (lines.size() - 1) += piece;
        }
        else
        {
            addLine (piece, Mark::plain);
        }

        first = false;
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '\n')
        {
            addPiece (juce::String (lineStart, p));
            lineStart = p + 1;
        }
    }

    // What follows the last break is added even when empty: "a\nb\n" after a last line "x" gives
    // "xa", "b" and an empty line for the next text to extend.
    addPiece (juce::String (lineStart));
    return changed;
}

int LogLines::appendLines (const juce::StringArray& texts, const std::vector<Mark>& newMarks)
{
    const auto first = lines.size();

    for (int i = 0; i < texts.size(); ++i)
    {
        const auto mark = (size_t) i < newMarks.size() ? newMarks[(size_t) i] : Mark::plain;

        if (texts[i].containsChar ('\n'))
            for (const auto& piece : juce::StringArray::fromLines (texts[i]))
                addLine (piece, mark);
        else
            addLine (texts[i], mark);
    }

    return first;
}

void LogLines::addLine (const juce::String& text, Mark mark)
{
    lines.add (text);
    marks.push_back (mark);
    // One more for the break that joins this line to the one before it.
    totalChars += text.length() + 1;
}

void LogLines::setText (const juce::String& text)
{
    lines = juce::StringArray (juce::String());
    marks.assign (1, Mark::plain);
    totalChars = 0;
    validStarts = 0;
    anchorLine = cursorLine = -1;
    appendText (text);
}

LogLines::Mark LogLines::getMark (int line) const noexcept
{
    return juce::isPositiveAndBelow (line, lines.size()) ? marks[(size_t) line] : Mark::plain;
}

void LogLines::updateLineStarts() const
{
    const auto count = lines.size();
    if (validStarts >= count && (int) lineStarts.size() == count)
        return;

    lineStarts.resize ((size_t) count);
    validStarts = juce::jlimit (1, count, validStarts);
    lineStarts[0] = 0;

    for (auto line = validStarts; line < count; ++line)
        lineStarts[(size_t) line] = lineStarts[(size_t) line - 1] + lines[line - 1].length() + 1;

    validStarts = count;
}

int LogLines::getLineStart (int line) const
{
    updateLineStarts();
    return lineStarts[(size_t) juce::jlimit (0, lines.size() - 1, line)];
}

int LogLines::getLineOfIndex (int index) const
{
    updateLineStarts();
    const auto after = std::upper_bound (lineStarts.begin(), lineStarts.end(), index);
    return juce::jmax (0, (int) (after - lineStarts.begin()) - 1);
}

juce::String LogLines::getTextInRange (juce::Range<int> range) const
{
    range = range.getIntersectionWith ({ 0, totalChars });
    const auto first = getLineOfIndex (range.getStart());
    const auto last = getLineOfIndex (range.getEnd());
    const auto from = range.getStart() - getLineStart (first);
    const auto to = range.getEnd() - getLineStart (last);

    if (first == last)
        return lines[first].substring (from, to);

    // A range ending just after a break has an empty last piece, so the join still gives that
    // break.
    juce::StringArray pieces;
    pieces.add (lines[first].substring (from));
    for (auto line = first + 1; line < last; ++line)
        pieces.add (lines[line]);
    pieces.add (lines[last].substring (0, to));
    return pieces.joinIntoString ("\n");
}

juce::Range<int> LogLines::getSelectedLines() const noexcept
{
    if (anchorLine < 0 || cursorLine < 0)
        return { -1, -1 };

    return { juce::jmin (anchorLine, cursorLine), juce::jmax (anchorLine, cursorLine) };
}

void LogLines::select (int anchor, int cursor)
{
    anchorLine = juce::jlimit (0, lines.size() - 1, anchor);
    cursorLine = juce::jlimit (0, lines.size() - 1, cursor);
}

void LogLines::moveCursorTo (int line, bool extending)
{
    cursorLine = juce::jlimit (0, lines.size() - 1, line);

    if (! extending || anchorLine < 0)
        anchorLine = cursorLine;
}

juce::String LogLines::getSelectedText() const
{
    const auto selected = getSelectedLines();
    if (selected.getStart() < 0)
        return {};

    // The range's end is itself a selected line, hence one more than its length.
    return lines.joinIntoString ("\n", selected.getStart(), selected.getLength() + 1);
}
