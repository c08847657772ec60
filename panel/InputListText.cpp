/*
 * Keeps a text as separate lines, with parallel lengths and lazily rebuilt start indices, next to
 * a caret, an anchor and an undo history. Indices count characters, with one for the break between
 * two lines, and are turned into line and column by a binary search over the starts. Edits,
 * pastes, undo and redo all end in replaceLines, which splices the lines, shortens the trusted
 * part of the starts and tells the listener. The calls that make a new edit save the removed text
 * and the caret first, then hand them to record; undo and redo replay stored steps without
 * recording.
 */
#include "InputListText.h"

#include <algorithm>

namespace
{
constexpr size_t maxTransactions = 200;

/** "\r\n" and "\r" as "\n", the only line break the lines know. */
juce::String withPlainLineBreaks (const juce::String& text)
{
    if (! text.containsChar ('\r'))
        return text;

    // The pair has to go first: replacing '\r' first would turn each "\r\n" into two breaks.
    return text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n');
}

bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

/** 0 for white space, 1 for word characters, 2 for the rest: a word step
    goes over one run of a class. */
int characterClass (juce::juce_wchar c)
{
    if (juce::CharacterFunctions::isWhitespace (c))
        return 0;

    return isWordCharacter (c) ? 1 : 2;
}
} // namespace

// Brings lineStarts up to date, of which the first validStarts entries are still right. Lengths 2,
// 3 and 0 give the starts 0, 3 and 7, the extra one each time being the break.
void InputListText::updateLineStarts() const
{
    const auto count = (int) lines.size();
    // The size is tested too: when an edit removes all lines after its first, validStarts can
    // equal the new count while old entries remain at the end, and placeOf would search them.
    if (validStarts >= count && (int) lineStarts.size() == count)
        return;

    lineStarts.resize ((size_t) count);
    validStarts = juce::jmin (validStarts, count);
    // Needs at least one line, which replaceLines and setText always leave, even for an empty
    // text.
    lineStarts[0] = 0;

    for (auto line = juce::jmax (1, validStarts); line < count; ++line)
        lineStarts[(size_t) line] = lineStarts[(size_t) line - 1] + lineLengths[(size_t) line - 1] + 1;

    validStarts = count;
}

InputListText::Place InputListText::placeOf (int index) const
{
    updateLineStarts();
    index = juce::jlimit (0, totalChars, index);
    const auto after = std::upper_bound (lineStarts.begin(), lineStarts.end(), index);
    const auto line = (int) (after - lineStarts.begin()) - 1;
    return { line, index - lineStarts[(size_t) line] };
}

// Clamps the column to the line's length, so a place too far right becomes that line's end and
// does not run on into the next line.
int InputListText::indexOf (Place place) const
{
    updateLineStarts();
    const auto line = juce::jlimit (0, (int) lines.size() - 1, place.line);
    return lineStarts[(size_t) line] + juce::jlimit (0, lineLengths[(size_t) line], place.column);
}

juce::String InputListText::getTextInRange (juce::Range<int> range) const
{
    const auto from = placeOf (range.getStart());
    const auto to = placeOf (juce::jmax (range.getStart(), range.getEnd()));

    if (from.line == to.line)
        return lines[(size_t) from.line].substring (from.column, to.column);

    // Sized once: appending line by line would copy the text over and over.
    std::vector<juce::String> pieces;
    pieces.reserve ((size_t) (to.line - from.line + 1));
    pieces.push_back (lines[(size_t) from.line].substring (from.column));
    for (auto line = from.line + 1; line < to.line; ++line)
        pieces.push_back (lines[(size_t) line]);
    pieces.push_back (lines[(size_t) to.line].substring (0, to.column));

    // Joined as bytes: a juce::String finds its end afresh on every append.
    std::string bytes;
    size_t size = 0;
    for (const auto& piece : pieces)
        size += piece.getNumBytesAsUTF8() + 1;
    bytes.reserve (size);

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            bytes += '\n';
        bytes.append (pieces[i].toRawUTF8(), pieces[i].getNumBytesAsUTF8());
    }

    const auto* start = bytes.data();
    const juce::String text (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + bytes.size()));
    return text;
}

// Cuts at '\n' alone, so edit and setText turn other breaks into it beforehand. The result has one
// line more than the text has breaks: "a\n" gives "a" and "", and an empty text gives one empty
// line.
void InputListText::replace (int start, int end, const juce::String& text)
{
    // The new text cut into lines, counting characters on the way.
    std::vector<juce::String> newLines;
    std::vector<int> newLengths;
    {
        auto pieceStart = text.getCharPointer();
        auto p = pieceStart;
        int length = 0;

        for (;;)
        {
            const auto c = *p;

            // The terminator closes a piece just as a break does, so the last line is stored as
            // well.
            if (c == 0 || c == '\n')
            {
                newLines.emplace_back (pieceStart, p);
                newLengths.push_back (length);

                if (c == 0)
                    break;

                ++p;
                pieceStart = p;
                length = 0;
                continue;
            }

            ++p;
            ++length;
        }
    }

    replaceLines (start, end, std::move (newLines), std::move (newLengths));
}

// The first new line joins what stands before start, and the last one what stands after end. With
// "abc" and "def", replacing 1 to 5 by "X" and "Y" gives "aX" and "Yef". Both positions must
// already be in range and in order: placeOf clamps them, but the count of characters uses them as
// they are.
void InputListText::replaceLines (int start, int end, std::vector<juce::String> newLines, std::vector<int> newLengths)
{
    jassert (! newLines.empty() && newLines.size() == newLengths.size());

    const auto from = placeOf (start);
    const auto to = placeOf (end);
    Replaced replaced;
    replaced.firstLine = from.line;
    replaced.removed = to.line - from.line + 1;
    replaced.inserted = (int) newLines.size();
    // True for a pure insertion at the end of a line, an empty line included: the line's old text
    // then stays whole in front of what is added.
    replaced.firstKept = start == end && from.column == lineLengths[(size_t) from.line];
    const auto& firstLine = lines[(size_t) from.line];
    // Both remainders are taken before the splice, which overwrites the lines they come from.
    const auto prefix = firstLine.substring (0, from.column);
    const auto suffix = lines[(size_t) to.line].substring (to.column);
    const auto suffixLength = lineLengths[(size_t) to.line] - to.column;

    // Each line and the break after it, but the last.
    auto inserted = (int) newLines.size() - 1;
    for (const auto length : newLengths)
        inserted += length;

    newLines.front() = prefix + newLines.front();
    newLengths.front() += from.column;
    // With a single new line, front and back are the same element, so it gets the prefix and the
    // suffix, and its length grows twice.
    newLines.back() += suffix;
    newLengths.back() += suffixLength;

    const auto first = lines.begin() + from.line;
    const auto removedLines = to.line - from.line + 1;
    // As many lines as possible are overwritten in place; then either the surplus old ones are
    // erased or the remaining new ones inserted. Three old lines and one new one overwrite one and
    // erase two.
    const auto kept = juce::jmin (removedLines, (int) newLines.size());

    std::move (newLines.begin(), newLines.begin() + kept, first);
    std::copy (newLengths.begin(), newLengths.begin() + kept, lineLengths.begin() + from.line);

    if (removedLines > kept)
    {
        lines.erase (first + kept, first + removedLines);
        lineLengths.erase (lineLengths.begin() + from.line + kept, lineLengths.begin() + from.line + removedLines);
    }
    else if ((int) newLines.size() > kept)
    {
        lines.insert (first + kept, std::make_move_iterator (newLines.begin() + kept), std::make_move_iterator (newLines.end()));
        lineLengths.insert (lineLengths.begin() + from.line + kept, newLengths.begin() + kept, newLengths.end());
    }

    totalChars += inserted - (end - start);
    // The start of the first changed line depends on the lines before it alone, so it stays right;
    // the later ones are worked out again on the next lookup.
    validStarts = juce::jmin (validStarts, from.line + 1);

    // Lines, lengths and total are already new here, but in an edit, undo or redo the caret and
    // anchor are still the old ones.
    if (onReplaced != nullptr)
        onReplaced (replaced);
}

bool InputListText::edit (int start, int end, const juce::String& text, bool typing)
{
    start = juce::jlimit (0, totalChars, start);
    // Limited from start upwards, so a reversed range becomes an empty one at start.
    end = juce::jlimit (start, totalChars, end);

    if (start == end && text.isEmpty())
        return false;

    const auto plain = withPlainLineBreaks (text);
    Edit change;
    change.start = start;
    // Must be read before replace, which discards this text.
    change.removed = getTextInRange ({ start, end });
    change.removedLength = end - start;
    change.inserted = plain;

    const auto caretBefore = caret, anchorBefore = anchor;
    const auto charsBefore = totalChars;
    replace (start, end, plain);
    // Typing that holds a break gets a step of its own, and the next typing does not join it.
    record (std::move (change), caretBefore, anchorBefore, charsBefore, typing && ! plain.containsChar ('\n'));
    return true;
}

void InputListText::insertLines (std::vector<juce::String> newLines)
{
    if (newLines.empty())
        return;

    const auto selected = getSelection();
    const auto start = selected.getStart(), end = selected.getEnd();

    std::vector<int> newLengths;
    newLengths.reserve (newLines.size());
    for (const auto& line : newLines)
        newLengths.push_back (line.length());

    // The undo step shares the lines' texts (a juce::String copy is a
    // reference), so a large paste is held once, not twice.
    Edit change;
    change.start = start;
    change.removed = getTextInRange ({ start, end });
    change.removedLength = end - start;
    // Copied before the lines are moved into the model below.
    change.insertedLines = newLines;

    const auto caretBefore = caret, anchorBefore = anchor;
    const auto charsBefore = totalChars;
    replaceLines (start, end, std::move (newLines), std::move (newLengths));
    record (std::move (change), caretBefore, anchorBefore, charsBefore, false);
}

void InputListText::redoEdit (const Edit& e)
{
    // A step made by insertLines keeps its text in insertedLines; one made by edit leaves that
    // empty and uses inserted.
    if (e.insertedLines.empty())
    {
        replace (e.start, e.start + e.removedLength, e.inserted);
        return;
    }

    std::vector<int> lengths;
    lengths.reserve (e.insertedLines.size());
    for (const auto& line : e.insertedLines)
        lengths.push_back (line.length());

    // The lines are passed as a copy, because the step must keep them for a later redo.
    replaceLines (e.start, e.start + e.removedLength, e.insertedLines, std::move (lengths));
}

// Runs after the text has changed and works out the inserted length from the totals: 10 characters
// that become 12 with 3 removed mean 5 inserted.
void InputListText::record (Edit change, int caretBefore, int anchorBefore, int charsBefore, bool typing)
{
    const auto start = change.start;
    const auto end = start + change.removedLength;
    change.insertedLength = totalChars - charsBefore + change.removedLength;

    // A new edit drops the undone steps, which no longer fit the text.
    transactions.resize (transactionsDone);

    // Characters typed one after another are undone together, and so is an
    // input method's text, which replaces what it inserted a moment ago.
    auto* last = transactions.empty() ? nullptr : &transactions.back();
    auto* previous = last != nullptr ? &last->edits.back() : nullptr;
    const auto joins = typing && typingOpen && previous != nullptr && previous->insertedLines.empty()
                       && start >= previous->start && end <= previous->start + previous->insertedLength;

    if (joins)
    {
        // The replaced part lies wholly within what this step inserted, so its old text need not
        // be kept. After "ab" at 10, a "c" at 12 makes the step "abc", and one undo returns to
        // before the "a".
        previous->inserted = previous->inserted.replaceSection (start - previous->start, end - start, change.inserted);
        previous->insertedLength += change.insertedLength - change.removedLength;
    }
    else
    {
        Transaction transaction;
        transaction.caretBefore = caretBefore;
        transaction.anchorBefore = anchorBefore;
        transaction.edits.push_back (std::move (change));
        transactions.push_back (std::move (transaction));

        // Each step may hold a whole list: the oldest are forgotten.
        if (transactions.size() > maxTransactions)
            transactions.erase (transactions.begin());

        // Fetched again, since adding or erasing a step can move the others in memory.
        last = &transactions.back();
    }

    transactionsDone = transactions.size();
    typingOpen = typing;

    // This is start plus the inserted length, from locals because change may have been moved away.
    // Caret and anchor meet there, so nothing stays selected.
    caret = anchor = start + (totalChars - charsBefore) + (end - start);
    last->caretAfter = last->anchorAfter = caret;
}

bool InputListText::undo()
{
    if (transactionsDone == 0)
        return false;

    // The step stays in the list for redo; just the count of done steps goes down.
    const auto& transaction = transactions[--transactionsDone];

    // Backwards, because each edit's positions refer to the text as the edits before it left it.
    for (auto e = transaction.edits.rbegin(); e != transaction.edits.rend(); ++e)
        replace (e->start, e->start + e->insertedLength, e->removed);

    typingOpen = false;
    caret = transaction.caretBefore;
    anchor = transaction.anchorBefore;
    return true;
}

bool InputListText::redo()
{
    if (transactionsDone >= transactions.size())
        return false;

    const auto& transaction = transactions[transactionsDone++];

    for (const auto& e : transaction.edits)
        redoEdit (e);

    typingOpen = false;
    caret = transaction.caretAfter;
    anchor = transaction.anchorAfter;
    return true;
}

int InputListText::wordStartBefore (int index) const
{
    const auto place = placeOf (index);
    // At a line's start the step goes over the break to the end of the line above, or stays at 0.
    if (place.column == 0)
        return juce::jmax (0, index - 1);

    const auto& text = lines[(size_t) place.line];
    auto column = place.column;

    // White space is skipped first, then one run of a class: in "foo  bar", column 5 leads to 0.
    while (column > 0 && characterClass (text[column - 1]) == 0)
        --column;

    if (column > 0)
    {
        const auto kind = characterClass (text[column - 1]);
        while (column > 0 && characterClass (text[column - 1]) == kind)
            --column;
    }

    return indexOf ({ place.line, column });
}

int InputListText::wordEndAfter (int index) const
{
    const auto place = placeOf (index);
    const auto length = lineLengths[(size_t) place.line];
    if (place.column >= length)
        return juce::jmin (totalChars, index + 1);

    const auto& text = lines[(size_t) place.line];
    auto column = place.column;
    const auto kind = characterClass (text[column]);

    // The run comes first and the white space after it, so "foo  bar" goes from column 0 to 5, the
    // start of the next word.
    while (column < length && characterClass (text[column]) == kind)
        ++column;

    while (column < length && characterClass (text[column]) == 0)
        ++column;

    return indexOf ({ place.line, column });
}

void InputListText::setText (const juce::String& text)
{
    lines.assign (1, juce::String());
    lineLengths.assign (1, 0);
    lineStarts.assign (1, 0);
    validStarts = 1;
    totalChars = 0;
    transactions.clear();
    transactionsDone = 0;
    typingOpen = false;
    caret = anchor = 0;

    // Told as one replacement of the one line there was.
    const auto told = std::exchange (onReplaced, nullptr);
    // The listener is detached meanwhile, as an insertion into the empty line would be reported
    // with firstKept true although the old text is gone.
    replace (0, 0, withPlainLineBreaks (text));
    onReplaced = told;

    if (onReplaced != nullptr)
        onReplaced ({ 0, 1, (int) lines.size(), false });
}

// The anchor stays behind while selecting, so the selection spans from it to the caret.
void InputListText::moveCaretTo (int index, bool selecting)
{
    newTransaction();
    caret = juce::jlimit (0, totalChars, index);

    if (! selecting)
        anchor = caret;
}

// The caret may lie before the anchor. An open typing step is not ended here, unlike in
// moveCaretTo.
void InputListText::select (int newAnchor, int newCaret)
{
    anchor = juce::jlimit (0, totalChars, newAnchor);
    caret = juce::jlimit (0, totalChars, newCaret);
}

juce::Range<int> InputListText::wordAround (int index) const
{
    const auto place = placeOf (index);
    const auto& text = lines[(size_t) place.line];
    const auto length = lineLengths[(size_t) place.line];

    // At the line's end the last character decides: index 7 in a first line "foo bar" gives 4 to
    // 7. An empty line yields -1 and so an empty range.
    auto column = juce::jmin (place.column, length - 1);
    if (column < 0)
        return { index, index };

    const auto kind = characterClass (text[column]);
    auto start = column, end = column;

    while (start > 0 && characterClass (text[start - 1]) == kind)
        --start;

    while (end < length && characterClass (text[end]) == kind)
        ++end;

    return { indexOf ({ place.line, start }), indexOf ({ place.line, end }) };
}
