#include "InputListEditor.h"

#include "ScrollBarPlacement.h"
#include "X11SelectionReader.h"

namespace
{
InputListEditor::Pasted readSystemClipboard (const std::atomic<bool>&)
{
    // The same line limit as the X11 read: JUCE's clipboard on Windows is
    // any program's.
    const auto clipboard = juce::SystemClipboard::getTextFromClipboard();
    TextLines text (X11SelectionReader::Options().maxLineBytes);
    text.appendUtf8 (clipboard.toRawUTF8(), clipboard.getNumBytesAsUTF8());

    if (! text.finish())
        return { InputListEditor::Pasted::Kind::notWhole, {} };

    return { InputListEditor::Pasted::Kind::text, std::move (text) };
}

#if JUCE_LINUX || JUCE_BSD
InputListEditor::Pasted readX11Clipboard (const std::atomic<bool>& cancelled, unsigned long windowOfThisProgram)
{
    using Kind = InputListEditor::Pasted::Kind;
    X11SelectionReader::Options options;
    options.windowOfThisProgram = windowOfThisProgram;
    auto result = X11SelectionReader::read (options, &cancelled);

    switch (result.outcome)
    {
        case X11SelectionReader::Outcome::text:
            return { Kind::text, std::move (result.text) };
        case X11SelectionReader::Outcome::nothing:
            return { Kind::text, {} };
        case X11SelectionReader::Outcome::noDisplay:
        case X11SelectionReader::Outcome::ownedHere:
            return { Kind::askJuce, {} };
        case X11SelectionReader::Outcome::incomplete:
            break;
    }

    return { Kind::notWhole, {} };
}
#endif
constexpr int border = 1;
constexpr int leftIndent = 4;
constexpr int topIndent = 2;
constexpr int caretWidth = 2;
constexpr size_t maxTransactions = 200;

/** "\r\n" and "\r" as "\n", the only line break the lines know. */
juce::String withPlainLineBreaks (const juce::String& text)
{
    if (! text.containsChar ('\r'))
        return text;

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

InputListEditor::InputListEditor (const juce::String& name)
    : juce::Component (name)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::IBeamCursor);

    for (auto* bar : { &verticalBar, &horizontalBar })
    {
        addChildComponent (bar);
        bar->addListener (this);
        bar->setWantsKeyboardFocus (false);
    }

    verticalBar.setSingleStepSize (1.0);
    horizontalBar.setSingleStepSize (16.0);

#if JUCE_LINUX || JUCE_BSD
    setClipboardReader ([this] (const std::atomic<bool>& stop)
                        { return readX11Clipboard (stop, nativeWindow.load()); },
                        true);
#else
    setClipboardReader (readSystemClipboard, false);
#endif
}

InputListEditor::~InputListEditor()
{
    finishReading();
}

//==============================================================================
void InputListEditor::updateLineStarts() const
{
    const auto count = (int) lines.size();
    if (validStarts >= count && (int) lineStarts.size() == count)
        return;

    lineStarts.resize ((size_t) count);
    validStarts = juce::jmin (validStarts, count);
    lineStarts[0] = 0;

    for (auto line = juce::jmax (1, validStarts); line < count; ++line)
        lineStarts[(size_t) line] = lineStarts[(size_t) line - 1] + lineLengths[(size_t) line - 1] + 1;

    validStarts = count;
}

InputListEditor::Place InputListEditor::placeOf (int index) const
{
    updateLineStarts();
    index = juce::jlimit (0, totalChars, index);
    const auto after = std::upper_bound (lineStarts.begin(), lineStarts.end(), index);
    const auto line = (int) (after - lineStarts.begin()) - 1;
    return { line, index - lineStarts[(size_t) line] };
}

int InputListEditor::indexOf (Place place) const
{
    updateLineStarts();
    const auto line = juce::jlimit (0, (int) lines.size() - 1, place.line);
    return lineStarts[(size_t) line] + juce::jlimit (0, lineLengths[(size_t) line], place.column);
}

juce::String InputListEditor::getText() const
{
    return getTextInRange ({ 0, totalChars });
}

juce::String InputListEditor::getTextInRange (const juce::Range<int>& range) const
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

void InputListEditor::replace (int start, int end, const juce::String& text)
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

void InputListEditor::replaceLines (int start, int end, std::vector<juce::String> newLines, std::vector<int> newLengths)
{
    jassert (! newLines.empty() && newLines.size() == newLengths.size());

    const auto from = placeOf (start);
    const auto to = placeOf (end);
    const auto& firstLine = lines[(size_t) from.line];
    const auto prefix = firstLine.substring (0, from.column);
    const auto suffix = lines[(size_t) to.line].substring (to.column);
    const auto suffixLength = lineLengths[(size_t) to.line] - to.column;

    // Each line and the break after it, but the last.
    auto inserted = (int) newLines.size() - 1;
    for (const auto length : newLengths)
        inserted += length;

    newLines.front() = prefix + newLines.front();
    newLengths.front() += from.column;
    newLines.back() += suffix;
    newLengths.back() += suffixLength;

    // Only the new lines are measured; a paste of many has its longest
    // measured, the others when they come into view.
    if (newLines.size() <= 200)
    {
        for (const auto& line : newLines)
            widestLine = juce::jmax (widestLine, font.getStringWidthFloat (line));
    }
    else
    {
        const auto longest = std::max_element (newLengths.begin(), newLengths.end()) - newLengths.begin();
        widestLine = juce::jmax (widestLine, font.getStringWidthFloat (newLines[(size_t) longest]));
    }

    const auto first = lines.begin() + from.line;
    const auto removedLines = to.line - from.line + 1;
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
    validStarts = juce::jmin (validStarts, from.line + 1);
}

void InputListEditor::edit (int start, int end, const juce::String& text, bool typing)
{
    start = juce::jlimit (0, totalChars, start);
    end = juce::jlimit (start, totalChars, end);

    if (start == end && text.isEmpty())
        return;

    const auto plain = withPlainLineBreaks (text);
    Edit change;
    change.start = start;
    change.removed = getTextInRange ({ start, end });
    change.removedLength = end - start;
    change.inserted = plain;

    const auto caretBefore = caret, anchorBefore = anchor;
    const auto charsBefore = totalChars;
    replace (start, end, plain);
    record (std::move (change), caretBefore, anchorBefore, charsBefore, typing && ! plain.containsChar ('\n'));
}

void InputListEditor::insertLines (std::vector<juce::String> newLines)
{
    if (isReadOnly() || newLines.empty())
        return;

    const auto selected = getHighlightedRegion();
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
    change.insertedLines = newLines;

    const auto caretBefore = caret, anchorBefore = anchor;
    const auto charsBefore = totalChars;
    replaceLines (start, end, std::move (newLines), std::move (newLengths));
    record (std::move (change), caretBefore, anchorBefore, charsBefore, false);
}

void InputListEditor::redoEdit (const Edit& e)
{
    if (e.insertedLines.empty())
    {
        replace (e.start, e.start + e.removedLength, e.inserted);
        return;
    }

    std::vector<int> lengths;
    lengths.reserve (e.insertedLines.size());
    for (const auto& line : e.insertedLines)
        lengths.push_back (line.length());

    replaceLines (e.start, e.start + e.removedLength, e.insertedLines, std::move (lengths));
}

void InputListEditor::record (Edit change, int caretBefore, int anchorBefore, int charsBefore, bool typing)
{
    const auto start = change.start;
    const auto end = start + change.removedLength;
    change.insertedLength = totalChars - charsBefore + change.removedLength;

    transactions.resize (transactionsDone);

    // Characters typed one after another are undone together, and so is an
    // input method's text, which replaces what it inserted a moment ago.
    auto* last = transactions.empty() ? nullptr : &transactions.back();
    auto* previous = last != nullptr ? &last->edits.back() : nullptr;
    const auto joins = typing && typingOpen && previous != nullptr && previous->insertedLines.empty()
                       && start >= previous->start && end <= previous->start + previous->insertedLength;

    if (joins)
    {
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

        last = &transactions.back();
    }

    transactionsDone = transactions.size();
    typingOpen = typing;

    caret = anchor = start + (totalChars - charsBefore) + (end - start);
    last->caretAfter = last->anchorAfter = caret;
    changed();
}

void InputListEditor::changed()
{
    wantedX = -1.0f;
    caretBlinkOn = true;
    updateScrollBars();
    scrollToCaret();
    repaint();

    if (onTextChange != nullptr)
        onTextChange();
}

void InputListEditor::setText (const juce::String& newText, bool sendTextChangeMessage)
{
    lines.assign (1, juce::String());
    lineLengths.assign (1, 0);
    validStarts = 1;
    totalChars = 0;
    widestLine = 0.0f;
    replace (0, 0, withPlainLineBreaks (newText));

    transactions.clear();
    transactionsDone = 0;
    typingOpen = false;
    caret = anchor = 0;
    underlinings.clear();
    verticalBar.setCurrentRangeStart (0.0, juce::dontSendNotification);
    horizontalBar.setCurrentRangeStart (0.0, juce::dontSendNotification);

    const auto notify = std::exchange (onTextChange, nullptr);
    changed();
    onTextChange = notify;

    if (sendTextChangeMessage && onTextChange != nullptr)
        onTextChange();
}

void InputListEditor::clear()
{
    setText ({});
}

void InputListEditor::insertTextAtCaret (const juce::String& text)
{
    if (isReadOnly())
        return;

    const auto selected = getHighlightedRegion();
    edit (selected.getStart(), selected.getEnd(), text, true);
}

void InputListEditor::insertAtCaret (const juce::String& text)
{
    const auto selected = getHighlightedRegion();
    edit (selected.getStart(), selected.getEnd(), text, false);
}

void InputListEditor::deleteSelectionOr (int otherEnd)
{
    if (isReadOnly())
        return;

    newTransaction();
    auto selected = getHighlightedRegion();

    if (selected.isEmpty())
        selected = juce::Range<int>::between (caret, juce::jlimit (0, totalChars, otherEnd));

    edit (selected.getStart(), selected.getEnd(), {}, false);
}

void InputListEditor::copy()
{
    newTransaction();
    const auto selected = getHighlightedRegion();

    if (! selected.isEmpty())
        copyToClipboard (getTextInRange (selected));
}

void InputListEditor::cut()
{
    if (isReadOnly() || getHighlightedRegion().isEmpty())
        return;

    copy();
    deleteSelectionOr (caret);
}

bool InputListEditor::undo()
{
    if (isReadOnly() || transactionsDone == 0)
        return false;

    const auto& transaction = transactions[--transactionsDone];

    for (auto e = transaction.edits.rbegin(); e != transaction.edits.rend(); ++e)
        replace (e->start, e->start + e->insertedLength, e->removed);

    typingOpen = false;
    caret = transaction.caretBefore;
    anchor = transaction.anchorBefore;
    changed();
    return true;
}

bool InputListEditor::redo()
{
    if (isReadOnly() || transactionsDone >= transactions.size())
        return false;

    const auto& transaction = transactions[transactionsDone++];

    for (const auto& e : transaction.edits)
        redoEdit (e);

    typingOpen = false;
    caret = transaction.caretAfter;
    anchor = transaction.anchorAfter;
    changed();
    return true;
}

//==============================================================================
void InputListEditor::moveCaretTo (int index, bool selecting)
{
    newTransaction();
    caret = juce::jlimit (0, totalChars, index);

    if (! selecting)
        anchor = caret;

    caretBlinkOn = true;
    scrollToCaret();
    repaint();
}

void InputListEditor::setCaretPosition (int index)
{
    moveCaretTo (index, false);
    wantedX = -1.0f;
}

void InputListEditor::moveCaretToEnd()
{
    setCaretPosition (totalChars);
}

void InputListEditor::moveCaretToEndOfLine (bool selecting)
{
    const auto place = placeOf (caret);
    moveCaretTo (indexOf ({ place.line, lineLengths[(size_t) place.line] }), selecting);
    wantedX = -1.0f;
}

void InputListEditor::setHighlightedRegion (const juce::Range<int>& newRange)
{
    // An input method selects its composition to replace it: that is still
    // the same typing.
    const auto typing = typingOpen;
    anchor = juce::jlimit (0, totalChars, newRange.getStart());
    moveCaretTo (newRange.getEnd(), true);
    typingOpen = typing;
    wantedX = -1.0f;
}

void InputListEditor::selectAll()
{
    anchor = 0;
    moveCaretTo (totalChars, true);
    wantedX = -1.0f;
}

void InputListEditor::moveCaretVertically (int lineCount, bool selecting)
{
    const auto place = placeOf (caret);

    if (wantedX < 0.0f)
        wantedX = getLineX (place.line, place.column);

    const auto x = wantedX;
    const auto line = place.line + lineCount;

    if (line < 0)
        moveCaretTo (0, selecting);
    else if (line >= (int) lines.size())
        moveCaretTo (totalChars, selecting);
    else
        moveCaretTo (indexOf ({ line, getColumnAt (line, x) }), selecting);

    wantedX = x;
}

int InputListEditor::wordStartBefore (int index) const
{
    const auto place = placeOf (index);
    if (place.column == 0)
        return juce::jmax (0, index - 1);

    const auto& text = lines[(size_t) place.line];
    auto column = place.column;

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

int InputListEditor::wordEndAfter (int index) const
{
    const auto place = placeOf (index);
    const auto length = lineLengths[(size_t) place.line];
    if (place.column >= length)
        return juce::jmin (totalChars, index + 1);

    const auto& text = lines[(size_t) place.line];
    auto column = place.column;
    const auto kind = characterClass (text[column]);

    while (column < length && characterClass (text[column]) == kind)
        ++column;

    while (column < length && characterClass (text[column]) == 0)
        ++column;

    return indexOf ({ place.line, column });
}

//==============================================================================
bool InputListEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto shift = mods.isShiftDown();
    const auto command = mods.isCommandDown();
    const auto code = key.getKeyCode();
    const auto commandKey = juce::ModifierKeys::commandModifier;

    // The same keys as the pop-up menu's paste.
    if (key == juce::KeyPress ('v', commandKey, 0)
        || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0))
    {
        if (isReadOnly())
            return false;

        pasteWhole();
        return true;
    }

    if (key == juce::KeyPress ('c', commandKey, 0) || key == juce::KeyPress (juce::KeyPress::insertKey, commandKey, 0))
        return copy(), true;

    if (key == juce::KeyPress ('a', commandKey, 0))
        return selectAll(), true;

    const auto moving = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                        || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                        || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey
                        || code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey;

    if (moving)
    {
        const auto selected = getHighlightedRegion();
        const auto place = placeOf (caret);
        const auto page = juce::jmax (1, getVisibleLines() - 1);

        if (code == juce::KeyPress::leftKey)
        {
            if (! shift && ! selected.isEmpty())
                moveCaretTo (selected.getStart(), false);
            else
                moveCaretTo (command ? wordStartBefore (caret) : caret - 1, shift);
        }
        else if (code == juce::KeyPress::rightKey)
        {
            if (! shift && ! selected.isEmpty())
                moveCaretTo (selected.getEnd(), false);
            else
                moveCaretTo (command ? wordEndAfter (caret) : caret + 1, shift);
        }
        else if (code == juce::KeyPress::upKey)
        {
            moveCaretVertically (-1, shift);
            return true;
        }
        else if (code == juce::KeyPress::downKey)
        {
            moveCaretVertically (1, shift);
            return true;
        }
        else if (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
        {
            const auto step = code == juce::KeyPress::pageUpKey ? -page : page;
            verticalBar.setCurrentRangeStart (verticalBar.getCurrentRangeStart() + step);
            moveCaretVertically (step, shift);
            return true;
        }
        else if (code == juce::KeyPress::homeKey)
        {
            moveCaretTo (command ? 0 : indexOf ({ place.line, 0 }), shift);
        }
        else
        {
            moveCaretTo (command ? totalChars : indexOf ({ place.line, lineLengths[(size_t) place.line] }), shift);
        }

        wantedX = -1.0f;
        return true;
    }

    if (key == juce::KeyPress ('z', commandKey, 0))
        return undo(), true;

    if (key == juce::KeyPress ('y', commandKey, 0)
        || key == juce::KeyPress ('z', commandKey | juce::ModifierKeys::shiftModifier, 0))
        return redo(), true;

    if (isReadOnly())
        return false;

    if (key == juce::KeyPress ('x', commandKey, 0) || key == juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0))
        return cut(), true;

    if (code == juce::KeyPress::backspaceKey)
        return deleteSelectionOr (command ? wordStartBefore (caret) : caret - 1), true;

    if (code == juce::KeyPress::deleteKey)
        return deleteSelectionOr (command ? wordEndAfter (caret) : caret + 1), true;

    if (code == juce::KeyPress::returnKey)
    {
        if (! returnKeyStartsNewLine)
            return false;

        newTransaction();
        insertTextAtCaret ("\n");
        return true;
    }

    // Tab is left alone: it moves the focus to the next widget.
    const auto character = key.getTextCharacter();

    if (character >= ' ' && character != 0x7f && ! command)
    {
        const auto selected = getHighlightedRegion();
        edit (selected.getStart(), selected.getEnd(), juce::String::charToString (character), true);
        return true;
    }

    return false;
}

bool InputListEditor::keyStateChanged (bool isKeyDown)
{
    // Like a TextEditor: plain keys stay here rather than reaching the
    // panel's shortcuts.
    return isKeyDown && ! juce::ModifierKeys::currentModifiers.isCommandDown()
           && ! juce::KeyPress (juce::KeyPress::tabKey).isCurrentlyDown();
}

//==============================================================================
void InputListEditor::performPopupMenuAction (int menuItemID)
{
    switch (menuItemID)
    {
        case juce::StandardApplicationCommandIDs::cut:
            cut();
            break;
        case juce::StandardApplicationCommandIDs::copy:
            copy();
            break;
        case juce::StandardApplicationCommandIDs::paste:
            pasteWhole();
            break;
        case juce::StandardApplicationCommandIDs::del:
            if (! getHighlightedRegion().isEmpty())
                deleteSelectionOr (caret);
            break;
        case juce::StandardApplicationCommandIDs::selectAll:
            selectAll();
            break;
        case juce::StandardApplicationCommandIDs::undo:
            undo();
            break;
        case juce::StandardApplicationCommandIDs::redo:
            redo();
            break;
        default:
            break;
    }
}

void InputListEditor::showMenu()
{
    const auto writable = ! isReadOnly();
    const auto selected = ! getHighlightedRegion().isEmpty();

    juce::PopupMenu menu;
    menu.addItem (juce::StandardApplicationCommandIDs::cut, TRANS ("Cut"), writable && selected);
    menu.addItem (juce::StandardApplicationCommandIDs::copy, TRANS ("Copy"), selected);
    menu.addItem (juce::StandardApplicationCommandIDs::paste, TRANS ("Paste"), writable && ! pasting);
    menu.addItem (juce::StandardApplicationCommandIDs::del, TRANS ("Delete"), writable && selected);
    menu.addSeparator();
    menu.addItem (juce::StandardApplicationCommandIDs::selectAll, TRANS ("Select All"));
    menu.addSeparator();
    menu.addItem (juce::StandardApplicationCommandIDs::undo, TRANS ("Undo"), writable && transactionsDone > 0);
    menu.addItem (juce::StandardApplicationCommandIDs::redo, TRANS ("Redo"), writable && transactionsDone < transactions.size());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe = juce::Component::SafePointer<InputListEditor> (this)] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->performPopupMenuAction (result);
                        });
}

//==============================================================================
void InputListEditor::setReadOnly (bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    repaint();
}

void InputListEditor::setScrollbarsShown (bool shouldBeShown)
{
    scrollbarsShown = shouldBeShown;
    updateScrollBars();
}

void InputListEditor::setCaretVisible (bool shouldBeVisible)
{
    caretVisible = shouldBeVisible;
    repaint();
}

void InputListEditor::setTextToShowWhenEmpty (const juce::String& text, juce::Colour colour)
{
    textToShowWhenEmpty = text;
    colourForEmptyText = colour;
    repaint();
}

void InputListEditor::setFont (const juce::Font& newFont)
{
    font = newFont;
    widestLine = 0.0f;
    measureLines (0, (int) lines.size());
    updateScrollBars();
    repaint();
}

void InputListEditor::setTemporaryUnderlining (const juce::Array<juce::Range<int>>& underlinedRegions)
{
    underlinings = underlinedRegions;
    repaint();
}

void InputListEditor::focusGained (FocusChangeType)
{
    newTransaction();
    caretBlinkOn = true;
    startTimer (500);
    repaint();
}

void InputListEditor::focusLost (FocusChangeType)
{
    newTransaction();
    stopTimer();
    underlinings.clear();
    repaint();
}

void InputListEditor::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void InputListEditor::timerCallback()
{
    caretBlinkOn = ! caretBlinkOn;
    repaintCaret();
}

//==============================================================================
int InputListEditor::getLineHeight() const
{
    return juce::jmax (1, juce::roundToInt (std::ceil (font.getHeight())));
}

juce::Rectangle<int> InputListEditor::getTextArea() const
{
    auto area = getLocalBounds().reduced (border);

    if (verticalBar.isVisible())
        area.removeFromRight (verticalBar.getWidth());

    if (horizontalBar.isVisible())
        area.removeFromBottom (horizontalBar.getHeight());

    return area;
}

int InputListEditor::getVisibleLines() const
{
    return juce::jmax (1, (getTextArea().getHeight() - topIndent) / getLineHeight());
}

int InputListEditor::getLineTop (int line) const
{
    return getTextArea().getY() + topIndent + juce::roundToInt ((line - verticalBar.getCurrentRangeStart()) * getLineHeight());
}

float InputListEditor::getLineX (int line, int column) const
{
    const auto& text = lines[(size_t) line];
    const auto left = (float) (getTextArea().getX() + leftIndent) - (float) horizontalBar.getCurrentRangeStart();

    if (column <= 0 || text.isEmpty())
        return left;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);

    if (offsets.isEmpty())
        return left;

    return left + offsets[juce::jmin (column, offsets.size() - 1)];
}

int InputListEditor::getColumnAt (int line, float x) const
{
    const auto& text = lines[(size_t) line];
    const auto left = (float) (getTextArea().getX() + leftIndent) - (float) horizontalBar.getCurrentRangeStart();

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);

    const auto last = juce::jmin (lineLengths[(size_t) line], offsets.size() - 1);

    for (int column = 0; column < last; ++column)
        if (x - left < (offsets[column] + offsets[column + 1]) * 0.5f)
            return column;

    return juce::jmax (0, last);
}

int InputListEditor::getIndexAt (juce::Point<float> point) const
{
    const auto lineHeight = getLineHeight();
    const auto line = (int) std::floor (verticalBar.getCurrentRangeStart() + (point.y - (float) (getTextArea().getY() + topIndent)) / (float) lineHeight);

    if (line < 0)
        return 0;

    if (line >= (int) lines.size())
        return totalChars;

    return indexOf ({ line, getColumnAt (line, point.x) });
}

int InputListEditor::getCharIndexForPoint (juce::Point<int> point) const
{
    return getIndexAt (point.toFloat());
}

juce::Rectangle<int> InputListEditor::getCaretRectangleForCharIndex (int index) const
{
    const auto place = placeOf (index);
    return { juce::roundToInt (getLineX (place.line, place.column)), getLineTop (place.line), caretWidth, getLineHeight() };
}

juce::RectangleList<int> InputListEditor::getTextBounds (juce::Range<int> textRange) const
{
    // Only the lines in view: nothing else has a place on the screen.
    juce::RectangleList<int> bounds;
    const auto from = placeOf (textRange.getStart());
    const auto to = placeOf (textRange.getEnd());
    const auto first = juce::jmax (from.line, (int) verticalBar.getCurrentRangeStart());
    const auto last = juce::jmin (to.line, (int) verticalBar.getCurrentRangeStart() + getVisibleLines() + 1);

    for (auto line = first; line <= last; ++line)
    {
        const auto left = getLineX (line, line == from.line ? from.column : 0);
        const auto right = getLineX (line, line == to.line ? to.column : lineLengths[(size_t) line]);
        bounds.add (juce::Rectangle<float> (left, (float) getLineTop (line), juce::jmax (1.0f, right - left), (float) getLineHeight()).getSmallestIntegerContainer());
    }

    return bounds;
}

void InputListEditor::measureLines (int first, int count)
{
    for (auto line = first; line < first + count && line < (int) lines.size(); ++line)
        widestLine = juce::jmax (widestLine, font.getStringWidthFloat (lines[(size_t) line]));
}

void InputListEditor::updateScrollBars()
{
    // Two passes: showing one bar can make room for the other run short.
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto area = getTextArea();
        const auto visibleLines = juce::jmax (1.0, (double) (area.getHeight() - topIndent) / getLineHeight());
        const auto contentWidth = (double) widestLine + leftIndent + caretWidth + 4;
        verticalBar.setRangeLimits (0.0, juce::jmax ((double) lines.size(), visibleLines), juce::dontSendNotification);
        verticalBar.setCurrentRange (verticalBar.getCurrentRangeStart(), visibleLines, juce::dontSendNotification);
        horizontalBar.setRangeLimits (0.0, juce::jmax (contentWidth, (double) area.getWidth()), juce::dontSendNotification);
        horizontalBar.setCurrentRange (horizontalBar.getCurrentRangeStart(), juce::jmax (1, area.getWidth()), juce::dontSendNotification);

        const auto thickness = getLookAndFeel().getDefaultScrollbarWidth();
        const auto bounds = getLocalBounds().reduced (border);
        const auto showHorizontal = scrollbarsShown && contentWidth > area.getWidth() + 0.5;
        const auto showVertical = scrollbarsShown && (double) lines.size() > visibleLines;
        placeScrollBars (horizontalBar, verticalBar, bounds, thickness, showHorizontal, showVertical);
    }
}

void InputListEditor::resized()
{
    updateScrollBars();
    scrollToCaret();
}

void InputListEditor::scrollToCaret()
{
    const auto place = placeOf (caret);
    const auto first = verticalBar.getCurrentRangeStart();
    const auto visible = (double) getVisibleLines();

    if (place.line < first)
        verticalBar.setCurrentRangeStart (place.line);
    else if (place.line + 1 > first + visible)
        verticalBar.setCurrentRangeStart (place.line + 1 - visible);

    // The caret's line may be wider than any measured yet.
    const auto lineWidth = font.getStringWidthFloat (lines[(size_t) place.line]);
    if (lineWidth > widestLine)
    {
        widestLine = lineWidth;
        updateScrollBars();
    }

    const auto area = getTextArea();
    const auto x = getLineX (place.line, place.column) + (float) horizontalBar.getCurrentRangeStart() - (float) area.getX();
    const auto left = horizontalBar.getCurrentRangeStart();

    if (x - leftIndent < left)
        horizontalBar.setCurrentRangeStart (juce::jmax (0.0, (double) x - area.getWidth() / 3.0));
    else if (x + caretWidth > left + area.getWidth())
        horizontalBar.setCurrentRangeStart ((double) x + caretWidth - area.getWidth() * 2.0 / 3.0);
}

void InputListEditor::repaintCaret()
{
    repaint (getCaretRectangle().expanded (2));
}

//==============================================================================
void InputListEditor::paint (juce::Graphics& g)
{
    const auto enabled = isEnabled();
    const auto focused = hasKeyboardFocus (false);
    const auto fade = enabled ? 1.0f : 0.5f;
    g.fillAll (findColour (backgroundColourId));

    const auto area = getTextArea();
    const auto lineHeight = getLineHeight();
    const auto firstLine = juce::jmax (0, (int) std::floor (verticalBar.getCurrentRangeStart()));
    const auto lastLine = juce::jmin ((int) lines.size() - 1, firstLine + getVisibleLines() + 1);
    const auto selected = getHighlightedRegion();
    const auto from = placeOf (selected.getStart());
    const auto to = placeOf (selected.getEnd());
    const auto textColour = findColour (textColourId).withMultipliedAlpha (fade);
    const auto selectedTextColour = findColour (highlightedTextColourId).withMultipliedAlpha (fade);
    const auto highlight = findColour (highlightColourId).withMultipliedAlpha (focused ? 1.0f : 0.5f);
    const auto ascent = juce::roundToInt (font.getAscent());

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setFont (font);

        for (auto line = firstLine; line <= lastLine; ++line)
        {
            const auto top = getLineTop (line);
            const auto x = juce::roundToInt (getLineX (line, 0));
            const auto& text = lines[(size_t) line];
            juce::Rectangle<int> selectedPart;

            if (! selected.isEmpty() && line >= from.line && line <= to.line)
            {
                const auto left = getLineX (line, line == from.line ? from.column : 0);
                // A selected line break shows as a little space after the line.
                const auto right = line == to.line ? getLineX (line, to.column)
                                                   : getLineX (line, lineLengths[(size_t) line]) + font.getHeight() * 0.3f;
                selectedPart = juce::Rectangle<float> (left, (float) top, right - left, (float) lineHeight).getSmallestIntegerContainer();
                g.setColour (highlight);
                g.fillRect (selectedPart);
            }

            g.setColour (textColour);
            g.drawSingleLineText (text, x, top + ascent);

            if (! selectedPart.isEmpty())
            {
                juce::Graphics::ScopedSaveState inSelection (g);
                g.reduceClipRegion (selectedPart);
                g.setColour (selectedTextColour);
                g.drawSingleLineText (text, x, top + ascent);
            }
        }

        for (const auto& underlined : underlinings)
        {
            g.setColour (textColour);
            for (const auto& r : getTextBounds (underlined))
                g.fillRect (r.getX(), r.getBottom() - 2, r.getWidth(), 1);
        }

        if (totalChars == 0 && textToShowWhenEmpty.isNotEmpty())
        {
            g.setColour (colourForEmptyText.withMultipliedAlpha (fade));
            g.drawText (textToShowWhenEmpty,
                        // Clear of the caret before it.
                        juce::Rectangle<int> (area.getX() + leftIndent + caretWidth + 1, getLineTop (0), area.getWidth() - leftIndent, lineHeight),
                        juce::Justification::centredLeft,
                        true);
        }

        if (focused && caretVisible && caretBlinkOn && ! isReadOnly())
        {
            g.setColour (findColour (juce::CaretComponent::caretColourId, true));
            g.fillRect (getCaretRectangle());
        }
    }

    if (enabled)
    {
        if (focused && ! isReadOnly())
        {
            g.setColour (findColour (focusedOutlineColourId));
            g.drawRect (getLocalBounds(), 2);
        }
        else
        {
            g.setColour (findColour (outlineColourId));
            g.drawRect (getLocalBounds(), border);
        }
    }
}

//==============================================================================
void InputListEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (e.mods.isPopupMenu())
    {
        // A right click outside the selection puts the caret there first.
        const auto index = getIndexAt (e.position);
        if (! getHighlightedRegion().contains (index))
            moveCaretTo (index, false);

        if (popupMenuEnabled)
            showMenu();

        return;
    }

    moveCaretTo (getIndexAt (e.position), e.mods.isShiftDown());
    wantedX = -1.0f;
}

void InputListEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || e.mods.isPopupMenu())
        return;

    // Past the edge, the text scrolls under the mouse.
    const auto area = getTextArea();

    if (e.y < area.getY())
        verticalBar.moveScrollbarInSteps (-1);
    else if (e.y > area.getBottom())
        verticalBar.moveScrollbarInSteps (1);

    beginDragAutoRepeat (60);
    moveCaretTo (getIndexAt (e.position), true);
    wantedX = -1.0f;
}

void InputListEditor::mouseUp (const juce::MouseEvent&)
{
    beginDragAutoRepeat (0);
}

void InputListEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled() || e.mods.isPopupMenu())
        return;

    const auto index = getIndexAt (e.position);
    const auto place = placeOf (index);
    const auto& text = lines[(size_t) place.line];
    const auto length = lineLengths[(size_t) place.line];

    // The run of word characters (or of other characters) under the mouse.
    auto column = juce::jmin (place.column, length - 1);
    if (column < 0)
        return;

    const auto kind = characterClass (text[column]);
    auto start = column, end = column;

    while (start > 0 && characterClass (text[start - 1]) == kind)
        --start;

    while (end < length && characterClass (text[end]) == kind)
        ++end;

    anchor = indexOf ({ place.line, start });
    moveCaretTo (indexOf ({ place.line, end }), true);
}

void InputListEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || e.mods.isShiftDown())
        horizontalBar.mouseWheelMove (e, wheel);
    else
        verticalBar.mouseWheelMove (e, wheel);
}

//==============================================================================
void InputListEditor::setClipboardReader (ClipboardReader reader, bool onHelperThread)
{
    finishReading();
    clipboardReader = std::move (reader);
    readOnHelperThread = onHelperThread;
}

void InputListEditor::finishReading()
{
    cancelled = true;
    if (readerThread.joinable())
        readerThread.join();
    cancelled = false;
    pasting = false;
}

void InputListEditor::pasteWhole()
{
    if (isReadOnly() || pasting || clipboardReader == nullptr)
        return;

    if (! readOnHelperThread)
    {
        insertPasted (clipboardReader (cancelled));
        return;
    }

    // The last read has delivered its text; its thread is ending or ended.
    if (readerThread.joinable())
        readerThread.join();

    // Read here, on the message thread, for the reader to know our own
    // clipboard when it sees it.
    if (auto* peer = getPeer())
        nativeWindow = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

    pasting = true;
    const auto number = ++pasteNumber;
    juce::Component::SafePointer<InputListEditor> safeThis (this);

    readerThread = std::thread ([this, safeThis, number, reader = clipboardReader]
                                {
                                    auto pasted = reader (cancelled);

                                    juce::MessageManager::callAsync ([safeThis, number, pasted = std::move (pasted)]() mutable
                                                                     {
                                                                         // Dropped if the editor is gone, or this read was
                                                                         // called off and another may have begun.
                                                                         if (safeThis == nullptr || ! safeThis->pasting || safeThis->pasteNumber != number)
                                                                             return;

                                                                         safeThis->pasting = false;
                                                                         safeThis->insertPasted (std::move (pasted));
                                                                     }); });
}

void InputListEditor::dumpForTests() const
{
    // The window tests cannot read 40,000 lines back through the editor in
    // reasonable time (selecting them all takes minutes to draw): they name a
    // file here and compare it with what they pasted.
    const auto path = juce::SystemStats::getEnvironmentVariable ("SONDREL_TEST_INPUT_DUMP", {});
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    // Written beside it and renamed over it, so a reader never sees half.
    juce::File (path).replaceWithText (getText(), false, false, "\n");
}

void InputListEditor::insertPasted (Pasted pasted)
{
    if (isReadOnly())
        return;

    switch (pasted.kind)
    {
        case Pasted::Kind::text:
            if (pasted.text.isEmpty())
                break;

            if (pasted.text.finish())
            {
                newTransaction();
                insertLines (pasted.text.takeLines());
                newTransaction();
                dumpForTests();
                break;
            }

            [[fallthrough]];

        case Pasted::Kind::notWhole:
            if (onPasteNotWhole != nullptr)
                onPasteNotWhole();
            break;

        case Pasted::Kind::askJuce:
            insertPasted (readSystemClipboard (cancelled));
            break;
    }
}

//==============================================================================
void InputListEditor::setLineMark (int lineIndex, const EntryMark& mark)
{
    if (mark.state == EntryMark::State::none)
        lineMarks.erase (lineIndex);
    else
        lineMarks[lineIndex] = mark;

    repaint();
}

void InputListEditor::clearLineMarks()
{
    if (lineMarks.empty())
        return;

    lineMarks.clear();
    repaint();
}

EntryMark InputListEditor::getLineMark (int lineIndex) const
{
    const auto found = lineMarks.find (lineIndex);
    return found != lineMarks.end() ? found->second : EntryMark {};
}
