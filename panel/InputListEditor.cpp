/*
 * Edits and draws text that the model holds as lines, painting only those in view so that long
 * lists stay usable. Keys, mouse, menu and clipboard end in calls on the model; its onReplaced
 * call keeps marks and measured widths in step, and changed() then refreshes scroll bars, view,
 * screen reader and listener. Positions are character indexes over the whole text, turned into
 * line and column by placeOf and back by indexOf. The vertical bar counts lines, the horizontal
 * one pixels. A paste may read the clipboard on a helper thread, but inserts its text on the
 * message thread.
 */
#include "InputListEditor.h"

#include "EntryMarkPainter.h"
#include "LineGlyphs.h"
#include "ScrollBarPlacement.h"
#include "TestListener.h"
#include "TextViewAccessibility.h"
#include "X11SelectionReader.h"

#include <numeric>

namespace
{
// The flag goes unused because this read is one call with no point at which to stop; the parameter
// is there to fit ClipboardReader. Text that TextLines cannot finish comes back as notWhole,
// without the part that was read.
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
// Runs on the helper thread. An empty clipboard becomes empty text, which insertPasted drops
// without a notice. With no display, or with the selection owned by this program, the answer is
// askJuce, and insertPasted then reads through JUCE on the message thread.
InputListEditor::Pasted readX11Clipboard (const std::atomic<bool>& cancelled, unsigned long windowOfThisProgram)
{
    using Kind = InputListEditor::Pasted::Kind;
    X11SelectionReader::Options options;
    options.windowOfThisProgram = windowOfThisProgram;
    auto result = X11SelectionReader::read (options, &cancelled);

    // There is no default label, so a compiler can warn of an outcome added later; one that
    // matches no case ends as notWhole below.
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
// All in pixels. Painting, hit testing and scrolling use these same values, so a click lands on
// the character drawn under it; a different number in one of those places would break that.
constexpr int border = 1;
constexpr int leftIndent = 4;
constexpr int topIndent = 2;
constexpr int caretWidth = 2;

} // namespace

InputListEditor::InputListEditor (const juce::String& name)
    : juce::Component (name)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    // Set before any text goes in, because line marks and the widest line follow the text through
    // this callback.
    model.onReplaced = [this] (const InputListText::Replaced& replaced)
    { linesReplaced (replaced); };

    for (auto* bar : { &verticalBar, &horizontalBar })
    {
        // Added without being shown: updateScrollBars works out later whether each bar is needed.
        // Neither takes the focus, so dragging a bar leaves the keyboard with the text.
        addChildComponent (bar);
        bar->addListener (this);
        bar->setWantsKeyboardFocus (false);
    }

    // One step of the vertical bar is one line, as its range counts lines; the horizontal bar
    // steps by 16 pixels.
    verticalBar.setSingleStepSize (1.0);
    horizontalBar.setSingleStepSize (16.0);

#if JUCE_LINUX || JUCE_BSD
    // The window handle comes from a member that pasteWhole fills on the message thread, since a
    // component's peer may not be asked for it from the helper thread.
    setClipboardReader ([this] (const std::atomic<bool>& stop)
                        { return readX11Clipboard (stop, nativeWindow.load()); },
                        true);
#else
    setClipboardReader (readSystemClipboard, false);
#endif
}

InputListEditor::~InputListEditor()
{
    // The helper thread uses members of this object, so it has to end before they do. A
    // std::thread destroyed while still joinable would also terminate the program.
    finishReading();
}

//==============================================================================
juce::String InputListEditor::getText() const
{
    return model.getText();
}

juce::String InputListEditor::getTextInRange (const juce::Range<int>& range) const
{
    return model.getTextInRange (range);
}

void InputListEditor::linesReplaced (const InputListText::Replaced& replaced)
{
    moveMarks (replaced);

    // Only the new lines are measured; a paste of many has its longest
    // measured, the others when they come into view.
    if (replaced.inserted <= 200)
    {
        measureLines (replaced.firstLine, replaced.inserted);
        return;
    }

    auto longest = replaced.firstLine;
    for (auto line = replaced.firstLine; line < replaced.firstLine + replaced.inserted; ++line)
        if (model.getLineLength (line) > model.getLineLength (longest))
            longest = line;

    // Longest is meant in characters, which in a proportional font need not be the widest in
    // pixels. scrollToCaret widens the range once the caret reaches a wider line.
    measureLines (longest, 1);
}

// Makes no read-only check itself: insertTextAtCaret, deleteSelectionOr and keyPressed check
// before they get here, while clear and insertAtCaret change a read-only list too.
void InputListEditor::edit (int start, int end, const juce::String& newText, bool typing)
{
    if (model.edit (start, end, newText, typing))
        changed();
}

// Takes lines that are already split, which spares a large paste from being joined into one string
// and split again. It reports a change without asking the model whether there was one, so an empty
// list is turned away first.
void InputListEditor::insertLines (std::vector<juce::String> newLines)
{
    if (isReadOnly() || newLines.empty())
        return;

    model.insertLines (std::move (newLines));
    changed();
}

// The bars are updated before scrollToCaret because a scroll bar clamps its start to its limits:
// after a paste at the end, the caret's line lies beyond the old limit. The listener is called
// last and finds text, view and marks in agreement.
void InputListEditor::changed()
{
    wantedX = -1.0f;
    caretBlinkOn = true;
    updateScrollBars();
    scrollToCaret();
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textChanged);

    if (onTextChange != nullptr)
        onTextChange();
}

void InputListEditor::setText (const juce::String& newText, bool sendTextChangeMessage)
{
    // Reset before the model gets the new text. Its onReplaced call then measures the new lines
    // from zero, and moveMarks finds nothing to move; resetting widestLine afterwards would throw
    // that measurement away.
    lineMarks.clear();
    markedLineAt.clear();
    widestLine = 0.0f;
    model.setText (newText);

    underlinings.clear();
    verticalBar.setCurrentRangeStart (0.0, juce::dontSendNotification);
    horizontalBar.setCurrentRangeStart (0.0, juce::dontSendNotification);

    // changed() calls onTextChange whenever it is set, so the callback is taken out meanwhile and
    // put back before the caller's wish decides. Anything assigned to onTextChange in between
    // would be overwritten.
    const auto notify = std::exchange (onTextChange, nullptr);
    changed();
    onTextChange = notify;

    if (sendTextChangeMessage && onTextChange != nullptr)
        onTextChange();
}

void InputListEditor::clear()
{
    // One undoable step, like Select All and Delete: a list cleared by
    // mistake comes back with Ctrl+Z.
    newTransaction();
    // The transaction before this edit closes off earlier typing, and the one after it keeps later
    // typing out of the same undo step.
    edit (0, model.getTotalNumChars(), {}, false);
    newTransaction();
}

void InputListEditor::insertTextAtCaret (const juce::String& text)
{
    if (isReadOnly())
        return;

    const auto selected = getHighlightedRegion();
    edit (selected.getStart(), selected.getEnd(), text, true);
}

// Differs from insertTextAtCaret in two ways: it works on a read-only list, and it tells the model
// that the text was not typed.
void InputListEditor::insertAtCaret (const juce::String& text)
{
    const auto selected = getHighlightedRegion();
    edit (selected.getStart(), selected.getEnd(), text, false);
}

// A selection is deleted whatever otherEnd says; without one, the text between the caret and
// otherEnd goes, in either direction. otherEnd may lie just outside the text: Backspace at index 0
// passes -1, which is clamped to 0 and leaves an empty range.
void InputListEditor::deleteSelectionOr (int otherEnd)
{
    if (isReadOnly())
        return;

    newTransaction();
    auto selected = getHighlightedRegion();

    if (selected.isEmpty())
        selected = juce::Range<int>::between (model.getCaret(), juce::jlimit (0, model.getTotalNumChars(), otherEnd));

    edit (selected.getStart(), selected.getEnd(), {}, false);
}

void InputListEditor::copy()
{
    newTransaction();
    const auto selected = getHighlightedRegion();

    // With nothing selected the clipboard keeps what it had.
    if (! selected.isEmpty())
        copyToClipboard (getTextInRange (selected));
}

void InputListEditor::cut()
{
    if (isReadOnly() || getHighlightedRegion().isEmpty())
        return;

    // Copied first, since deleting takes the selected text away. Passing the caret as otherEnd
    // means that nothing outside the selection can be deleted.
    copy();
    deleteSelectionOr (model.getCaret());
}

bool InputListEditor::undo()
{
    // With nothing to undo, changed() is skipped, so the listener is not called for text that
    // stayed as it was.
    if (isReadOnly() || ! model.undo())
        return false;

    changed();
    return true;
}

bool InputListEditor::redo()
{
    if (isReadOnly() || ! model.redo())
        return false;

    changed();
    return true;
}

//==============================================================================
void InputListEditor::moveCaretTo (int index, bool selecting)
{
    // wantedX is not reset here, because moveCaretVertically comes through this method and needs
    // it kept. Callers that move sideways reset it themselves.
    model.moveCaretTo (index, selecting);
    caretBlinkOn = true;
    scrollToCaret();
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textSelectionChanged);
}

void InputListEditor::setCaretPosition (int index)
{
    moveCaretTo (index, false);
    wantedX = -1.0f;
}

void InputListEditor::moveCaretToEnd()
{
    setCaretPosition (model.getTotalNumChars());
}

void InputListEditor::moveCaretToEndOfLine (bool selecting)
{
    const auto place = placeOf (model.getCaret());
    moveCaretTo (indexOf ({ place.line, model.getLineLength (place.line) }), selecting);
    wantedX = -1.0f;
}

void InputListEditor::setHighlightedRegion (const juce::Range<int>& newRange)
{
    // An input method selects its composition to replace it: that is still
    // the same typing.
    model.select (newRange.getStart(), newRange.getEnd());
    caretBlinkOn = true;
    scrollToCaret();
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textSelectionChanged);
    wantedX = -1.0f;
}

void InputListEditor::selectAll()
{
    // The anchor is set on the model directly, so the view does not scroll to the top and the
    // screen reader hears only of the finished selection. The caret ends up after the last
    // character.
    model.moveCaretTo (0, false);
    moveCaretTo (model.getTotalNumChars(), true);
    wantedX = -1.0f;
}

void InputListEditor::moveCaretVertically (int lineCount, bool selecting)
{
    const auto place = placeOf (model.getCaret());

    // A negative wantedX means that no vertical run is under way. The first move stores the
    // caret's x and later ones reuse it: from x 120, a line only 40 wide puts the caret at its
    // end, and the next long line takes it back to about 120.
    if (wantedX < 0.0f)
        wantedX = getLineX (place.line, place.column);

    const auto x = wantedX;
    const auto line = place.line + lineCount;

    // A move past either end goes to the very start or end of the text, so Up on the first line
    // and Down on the last one still move the caret.
    if (line < 0)
        moveCaretTo (0, selecting);
    else if (line >= model.getNumLines())
        moveCaretTo (model.getTotalNumChars(), selecting);
    else
        moveCaretTo (indexOf ({ line, getColumnAt (line, x) }), selecting);

    wantedX = x;
}

//==============================================================================
bool InputListEditor::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the key, and false offers it to the parent component. Copying,
    // selecting and moving are handled above the read-only check, so they work in a read-only list
    // as well.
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
        const auto place = placeOf (model.getCaret());
        // One line less than fits, so that a line of the old page stays in view: 10 visible lines
        // give a step of 9. The lower bound keeps Page Up and Page Down moving in a view one line
        // high.
        const auto page = juce::jmax (1, getVisibleLines() - 1);

        if (code == juce::KeyPress::leftKey)
        {
            // Without Shift, an arrow key drops the selection and puts the caret at its edge on
            // that side, with no further step.
            if (! shift && ! selected.isEmpty())
                moveCaretTo (selected.getStart(), false);
            else
                moveCaretTo (command ? model.wordStartBefore (model.getCaret()) : model.getCaret() - 1, shift);
        }
        else if (code == juce::KeyPress::rightKey)
        {
            if (! shift && ! selected.isEmpty())
                moveCaretTo (selected.getEnd(), false);
            else
                moveCaretTo (command ? model.wordEndAfter (model.getCaret()) : model.getCaret() + 1, shift);
        }
        else if (code == juce::KeyPress::upKey)
        {
            // Returns before the reset of wantedX below, which is meant for sideways moves and
            // would end the vertical run.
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
            // The view is scrolled by the same step before the caret moves, so the caret keeps its
            // height in the view. Left to scrollToCaret alone, it would end up at the top or
            // bottom edge.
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
            moveCaretTo (command ? model.getTotalNumChars() : indexOf ({ place.line, model.getLineLength (place.line) }), shift);
        }

        wantedX = -1.0f;
        return true;
    }

    if (key == juce::KeyPress ('z', commandKey, 0))
        return undo(), true;

    if (key == juce::KeyPress ('y', commandKey, 0)
        || key == juce::KeyPress ('z', commandKey | juce::ModifierKeys::shiftModifier, 0))
        return redo(), true;

    // The keys below change the text. Paste was tested further up and has its own check, and undo
    // and redo check inside their methods.
    if (isReadOnly())
        return false;

    if (key == juce::KeyPress ('x', commandKey, 0) || key == juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0))
        return cut(), true;

    if (code == juce::KeyPress::backspaceKey)
        return deleteSelectionOr (command ? model.wordStartBefore (model.getCaret()) : model.getCaret() - 1), true;

    if (code == juce::KeyPress::deleteKey)
        return deleteSelectionOr (command ? model.wordEndAfter (model.getCaret()) : model.getCaret() + 1), true;

    if (code == juce::KeyPress::returnKey)
    {
        if (! returnKeyStartsNewLine)
            return false;

        // Ends the typing so far, so that the line break and what follows it belong to a later
        // undo step.
        newTransaction();
        insertTextAtCaret ("\n");
        return true;
    }

    // Tab is left alone: it moves the focus to the next widget.
    const auto character = key.getTextCharacter();

    // Keys that type nothing give a character below the space, and 0x7f is the Delete control
    // character. With the command key down, the key is a shortcut that no branch above took, so
    // the parent gets it.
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
            // Tested here so that choosing Delete with no selection does not start a new undo
            // transaction for nothing.
            if (! getHighlightedRegion().isEmpty())
                deleteSelectionOr (model.getCaret());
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
    // Greyed out while a read is under way, as pasteWhole ignores a second request until the first
    // has delivered.
    menu.addItem (juce::StandardApplicationCommandIDs::paste, TRANS ("Paste"), writable && ! pasting);
    menu.addItem (juce::StandardApplicationCommandIDs::del, TRANS ("Delete"), writable && selected);
    menu.addSeparator();
    menu.addItem (juce::StandardApplicationCommandIDs::selectAll, TRANS ("Select all"));
    menu.addSeparator();
    menu.addItem (juce::StandardApplicationCommandIDs::undo, TRANS ("Undo"), writable && model.canUndo());
    menu.addItem (juce::StandardApplicationCommandIDs::redo, TRANS ("Redo"), writable && model.canRedo());

    // The menu outlives this call, and the editor may be deleted while it is open, hence the
    // SafePointer. A result of 0 means it was dismissed. The list can also turn read-only
    // meanwhile, which is why the actions check that again.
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
    // A clipboard read in progress is not called off; insertPasted drops its text if the list is
    // still read-only when it arrives.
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
    // measureLines can only raise the maximum, so widths from the old font have to go first. After
    // that each line is measured again, which takes time in proportion to the length of the list.
    widestLine = 0.0f;
    measureLines (0, model.getNumLines());
    updateScrollBars();
    repaint();
}

void InputListEditor::setTemporaryUnderlining (const juce::Array<juce::Range<int>>& underlinedRegions)
{
    // The ranges are character indexes over the whole text. They stay until they are replaced or
    // until setText or a loss of focus clears them, and edits do not shift them.
    underlinings = underlinedRegions;
    repaint();
}

void InputListEditor::focusGained (FocusChangeType)
{
    // A change of focus ends the current undo step, here and in focusLost. The blink timer runs
    // only between the two, so an editor without focus has no caret to repaint.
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
    // Rounded up to whole pixels so that neighbouring lines do not overlap, and at least 1 because
    // several methods divide by it.
    return juce::jmax (1, juce::roundToInt (std::ceil (font.getHeight())));
}

int InputListEditor::getGutterWidth() const
{
    // With no marks the text gets the full width; a font 20 high gives a gutter of 18. The text
    // moves sideways when the gutter comes or goes, so whoever causes that must update the bars
    // and repaint everything.
    return lineMarks.empty() ? 0 : juce::roundToInt (font.getHeight() * 0.9f);
}

juce::Rectangle<int> InputListEditor::getTextArea() const
{
    // Depends on which bars are visible at this moment. A rectangle fetched before
    // updateScrollBars can be out of date after it.
    auto area = getLocalBounds().reduced (border);
    area.removeFromLeft (getGutterWidth());

    if (verticalBar.isVisible())
        area.removeFromRight (verticalBar.getWidth());

    if (horizontalBar.isVisible())
        area.removeFromBottom (horizontalBar.getHeight());

    return area;
}

int InputListEditor::getVisibleLines() const
{
    // Counts whole lines only: an area 100 high with lines of 15 gives 98 / 15, so 6. Callers that
    // need the partly visible lines as well add to this.
    return juce::jmax (1, (getTextArea().getHeight() - topIndent) / getLineHeight());
}

int InputListEditor::getLineTop (int line) const
{
    return getTextArea().getY() + topIndent + juce::roundToInt ((line - verticalBar.getCurrentRangeStart()) * getLineHeight());
}

float InputListEditor::getLineX (int line, int column) const
{
    const auto& text = model.getLine (line);
    // Scrolling is already subtracted, so the result can be negative: an area at 1, the indent of
    // 4 and a scroll of 30 give -25 for column 0. scrollToCaret adds the scroll back when it needs
    // a place in the whole line.
    const auto left = (float) (getTextArea().getX() + leftIndent) - (float) horizontalBar.getCurrentRangeStart();

    if (column <= 0 || text.isEmpty())
        return left;

    return left + LineGlyphs (font, text).getX (column);
}

int InputListEditor::getColumnAt (int line, float x) const
{
    // The same left edge as in getLineX, so the two are inverses. The result is held to the line's
    // length, which keeps a click to the right of the text on that line.
    const auto left = (float) (getTextArea().getX() + leftIndent) - (float) horizontalBar.getCurrentRangeStart();
    return juce::jmin (model.getLineLength (line), LineGlyphs (font, model.getLine (line)).getColumnAt (x - left));
}

int InputListEditor::getIndexAt (juce::Point<float> point) const
{
    const auto lineHeight = getLineHeight();
    const auto line = (int) std::floor (verticalBar.getCurrentRangeStart() + (point.y - (float) (getTextArea().getY() + topIndent)) / (float) lineHeight);

    if (line < 0)
        return 0;

    if (line >= model.getNumLines())
        return model.getTotalNumChars();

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
        const auto right = getLineX (line, line == to.line ? to.column : model.getLineLength (line));
        bounds.add (juce::Rectangle<float> (left, (float) getLineTop (line), juce::jmax (1.0f, right - left), (float) getLineHeight()).getSmallestIntegerContainer());
    }

    return bounds;
}

void InputListEditor::measureLines (int first, int count)
{
    // Only ever raises widestLine. When the widest line is removed, the horizontal range stays as
    // wide as it was until setText or setFont starts from zero again. A count reaching past the
    // last line is cut short.
    for (auto line = first; line < first + count && line < model.getNumLines(); ++line)
        widestLine = juce::jmax (widestLine, LineGlyphs::widthOf (font, model.getLine (line)));
}

void InputListEditor::updateScrollBars()
{
    // Two passes: showing one bar can make room for the other run short.
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto area = getTextArea();
        // Kept as a fraction, unlike getVisibleLines, so that the last line can be scrolled fully
        // into view.
        const auto visibleLines = juce::jmax (1.0, (double) (area.getHeight() - topIndent) / getLineHeight());
        // The caret can stand after the last character of the widest line, so its width and a
        // little room are part of the content.
        const auto contentWidth = (double) widestLine + leftIndent + caretWidth + 4;
        // The limit is never smaller than the visible part, so a short list cannot be scrolled: 10
        // lines in a view of 20.5 give a limit of 20.5. Limits are set before the current range,
        // which is clamped to them.
        verticalBar.setRangeLimits (0.0, juce::jmax ((double) model.getNumLines(), visibleLines), juce::dontSendNotification);
        verticalBar.setCurrentRange (verticalBar.getCurrentRangeStart(), visibleLines, juce::dontSendNotification);
        horizontalBar.setRangeLimits (0.0, juce::jmax (contentWidth, (double) area.getWidth()), juce::dontSendNotification);
        horizontalBar.setCurrentRange (horizontalBar.getCurrentRangeStart(), juce::jmax (1, area.getWidth()), juce::dontSendNotification);

        const auto thickness = getLookAndFeel().getDefaultScrollbarWidth();
        const auto bounds = getLocalBounds().reduced (border);
        // Half a pixel of tolerance keeps a rounding difference from bringing up a bar with
        // nothing to scroll.
        const auto showHorizontal = scrollbarsShown && contentWidth > area.getWidth() + 0.5;
        const auto showVertical = scrollbarsShown && (double) model.getNumLines() > visibleLines;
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
    const auto place = placeOf (model.getCaret());
    const auto first = verticalBar.getCurrentRangeStart();
    const auto visible = (double) getVisibleLines();

    if (place.line < first)
        verticalBar.setCurrentRangeStart (place.line);
    else if (place.line + 1 > first + visible)
        verticalBar.setCurrentRangeStart (place.line + 1 - visible);

    // The caret's line may be wider than any measured yet.
    const auto lineWidth = LineGlyphs::widthOf (font, model.getLine (place.line));
    if (lineWidth > widestLine)
    {
        widestLine = lineWidth;
        // The limits have to grow before the horizontal start is set below, or that start would be
        // clamped to the old width.
        updateScrollBars();
    }

    const auto area = getTextArea();
    // getLineX gives a place on the component. Adding the scroll and taking off the area's left
    // edge turns it into a place in the content, which can be compared with the bar's start.
    const auto x = getLineX (place.line, place.column) + (float) horizontalBar.getCurrentRangeStart() - (float) area.getX();
    const auto left = horizontalBar.getCurrentRangeStart();

    // Jumps by a part of the view rather than just to the caret, so that typing at the edge does
    // not scroll with each key. In an area 300 wide, a caret at 500 gives 500 + 2 - 200 = 302,
    // which puts it two thirds across; going left, it lands at one third.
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
    const auto lastLine = juce::jmin (model.getNumLines() - 1, firstLine + getVisibleLines() + 1);
    const auto selected = getHighlightedRegion();
    const auto from = placeOf (selected.getStart());
    const auto to = placeOf (selected.getEnd());
    const auto textColour = findColour (textColourId).withMultipliedAlpha (fade);
    const auto selectedTextColour = findColour (highlightedTextColourId).withMultipliedAlpha (fade);
    const auto highlight = findColour (highlightColourId).withMultipliedAlpha (focused ? 1.0f : 0.5f);
    const auto ascent = juce::roundToInt (font.getAscent());

    // The indexing below is unchecked. It relies on lineMarks being either empty or as long as the
    // model's list of lines, which moveMarks maintains as lines come and go.
    if (! lineMarks.empty())
    {
        const auto gutter = getGutterWidth();
        for (auto line = firstLine; line <= lastLine; ++line)
            EntryMarkPainter::draw (g, lineMarks[(size_t) line], juce::Rectangle<int> (area.getX() - gutter, getLineTop (line), gutter, lineHeight).toFloat());
    }

    {
        // The clip keeps text that is scrolled sideways out of the gutter and the bars. It ends
        // with this block, so that the outline can be drawn over the whole component.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setFont (font);

        for (auto line = firstLine; line <= lastLine; ++line)
        {
            const auto top = getLineTop (line);
            const auto left = (float) juce::roundToInt (getLineX (line, 0));
            const auto baseline = (float) (top + ascent);
            const auto& text = model.getLine (line);
            const LineGlyphs glyphs (font, text);
            // On a line with no selection this stays 0 to 0, so the first draw below covers
            // nothing and the second the whole line. With columns 3 to 6 of 10 selected, the plain
            // parts are 0 to 3 and 6 to 10.
            juce::Range<int> selectedColumns;

            if (! selected.isEmpty() && line >= from.line && line <= to.line)
            {
                selectedColumns = { line == from.line ? from.column : 0, line == to.line ? to.column : model.getLineLength (line) };
                const auto selectedLeft = left + glyphs.getX (selectedColumns.getStart());
                // A selected line break shows as a little space after the line.
                const auto selectedRight = line == to.line ? left + glyphs.getX (to.column)
                                                           : left + glyphs.getWidth() + font.getHeight() * 0.3f;
                g.setColour (highlight);
                g.fillRect (juce::Rectangle<float> (selectedLeft, (float) top, selectedRight - selectedLeft, (float) lineHeight).getSmallestIntegerContainer());
            }

            // Each character once, in the colour of the part it is in: a
            // selected one drawn over its plain self would show both.
            g.setColour (textColour);
            glyphs.draw (g, left, baseline, { 0, selectedColumns.getStart() });
            glyphs.draw (g, left, baseline, { selectedColumns.getEnd(), glyphs.getNumCharacters() });

            if (! selectedColumns.isEmpty())
            {
                g.setColour (selectedTextColour);
                glyphs.draw (g, left, baseline, selectedColumns);
            }
        }

        for (const auto& underlined : underlinings)
        {
            g.setColour (textColour);
            for (const auto& r : getTextBounds (underlined))
                g.fillRect (r.getX(), r.getBottom() - 2, r.getWidth(), 1);
        }

        if (model.getTotalNumChars() == 0 && textToShowWhenEmpty.isNotEmpty())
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
        // The focus outline is two pixels wide, one more than the border left around the text, so
        // it has to be drawn after the content it overlaps.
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
        // The range is half-open, so a click at the index just after the last selected character
        // counts as outside and drops the selection.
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

    // Repeats the drag event every 60 milliseconds while the mouse is held still, so the text
    // keeps scrolling when the pointer rests beyond the edge. mouseUp ends it with 0.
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

    const auto word = model.wordAround (getIndexAt (e.position));
    if (word.isEmpty())
        return;

    // Sets the anchor without a redraw; the next call extends the selection to the word's end and
    // does the scrolling and repainting for both.
    model.moveCaretTo (word.getStart(), false);
    moveCaretTo (word.getEnd(), true);
}

void InputListEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Shift turns an ordinary wheel sideways; without it, the larger of the two movements chooses
    // the bar.
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || e.mods.isShiftDown())
        horizontalBar.mouseWheelMove (e, wheel);
    else
        verticalBar.mouseWheelMove (e, wheel);
}

//==============================================================================
void InputListEditor::setClipboardReader (ClipboardReader reader, bool onHelperThread)
{
    // A read in progress is called off first, so nothing fetched by the old reader is inserted
    // after the change.
    finishReading();
    clipboardReader = std::move (reader);
    readOnHelperThread = onHelperThread;
}

void InputListEditor::finishReading()
{
    // The flag stays up until the thread has been joined; lowered earlier, the reader might never
    // see it. The caller waits until the reader returns. A result already queued for the message
    // thread is dropped, because pasting is false by the time it runs.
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
        // Without a helper thread the text is read and inserted before this method returns, so
        // pasting is never set.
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
    // Tells reads apart when pasting alone cannot. If read 1 is called off with its result still
    // queued and read 2 begins, pasting is true again, but 1 is not 2 and the old text is dropped.
    const auto number = ++pasteNumber;
    juce::Component::SafePointer<InputListEditor> safeThis (this);

    // The thread may use this directly, because finishReading joins it before the editor goes. The
    // callback it queues can run after that, so it reaches the editor through safeThis alone. The
    // reader is copied so that the thread has its own.
    readerThread = std::thread ([this, safeThis, number, reader = clipboardReader]
                                {
                                    auto pasted = reader (cancelled);

                                    // Components belong to the message thread, so the result is
                                    // posted there. callAsync does not wait, which lets
                                    // finishReading join this thread from the message thread
                                    // without a deadlock.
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
    // reasonable time (selecting them all takes minutes to draw): their
    // listener gets the text to compare with what they pasted.
    if (auto* listener = TestListener::get())
        listener->inputListChanged (getText());
}

void InputListEditor::insertPasted (Pasted pasted)
{
    // Checked again, since the list may have been made read-only while the helper thread was
    // reading.
    if (isReadOnly())
        return;

    switch (pasted.kind)
    {
        case Pasted::Kind::text:
            // An empty clipboard is no failure: nothing is inserted and no notice is given.
            if (pasted.text.isEmpty())
                break;

            // The lines are taken only from text that finishes whole. Otherwise control falls
            // through to the notice, and the list stays unchanged.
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
            // Goes one level deep at most, because readSystemClipboard answers with text or
            // notWhole and never with askJuce.
            insertPasted (readSystemClipboard (cancelled));
            break;
    }
}

//==============================================================================
void InputListEditor::setLineMark (int lineIndex, const EntryMark& mark)
{
    if (markedLineAt.empty())
    {
        markedLineAt.resize ((size_t) model.getNumLines());
        std::iota (markedLineAt.begin(), markedLineAt.end(), 0);
    }

    if (lineIndex < 0 || lineIndex >= (int) markedLineAt.size() || markedLineAt[(size_t) lineIndex] < 0)
        return;

    const auto gutterWasShown = ! lineMarks.empty();
    if (! gutterWasShown)
        lineMarks.resize ((size_t) model.getNumLines());

    const auto line = markedLineAt[(size_t) lineIndex];
    lineMarks[(size_t) line] = mark;

    // The window has no tooltip window of its own: the reasons need one.
    if (mark.state == EntryMark::State::notConverted && tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 600);

    if (! gutterWasShown)
    {
        // The first mark brings in the gutter, which narrows the text area and moves every line,
        // so the bars and the whole view are redone.
        updateScrollBars();
        repaint();
        return;
    }

    // Later marks change one cell of the gutter and nothing else, so only that cell is repainted.
    const auto top = getLineTop (line);
    repaint (0, top, getTextArea().getX(), getLineHeight());
}

void InputListEditor::clearLineMarks()
{
    const auto wasShown = ! lineMarks.empty();
    lineMarks.clear();
    // With the table gone too, the next setLineMark numbers the lines as they stand then.
    markedLineAt.clear();

    if (wasShown)
    {
        updateScrollBars();
        repaint();
    }
}

EntryMark InputListEditor::getLineMark (int line) const
{
    // Any line number is accepted, including negative ones and those past the end; getTooltipAt
    // relies on this for points above or below the text.
    if (line < 0 || line >= (int) lineMarks.size())
        return {};

    return lineMarks[(size_t) line];
}

void InputListEditor::moveMarks (const InputListText::Replaced& replaced)
{
    if (markedLineAt.empty())
        return;

    const auto last = replaced.firstLine + replaced.removed - 1;
    const auto shift = replaced.inserted - replaced.removed;

    auto left = 0;
    for (auto& at : markedLineAt)
    {
        if (at > last)
            at += shift;
        else if (at >= replaced.firstLine && ! (replaced.firstKept && at == replaced.firstLine))
            at = -1;

        left += at >= 0 ? 1 : 0;
    }

    // With every marked line edited away (a Clear), the gutter goes too.
    if (left == 0)
    {
        markedLineAt.clear();
        lineMarks.clear();
        return;
    }

    // The table can exist without marks, as setLineMark fills it before it turns away an index out
    // of range.
    if (lineMarks.empty())
        return;

    const auto first = lineMarks.begin() + replaced.firstLine;
    // Copied before the erase, which destroys the old mark and makes the iterator invalid.
    const auto kept = replaced.firstKept ? *first : EntryMark {};
    lineMarks.erase (first, first + replaced.removed);
    // New lines start without a mark. The list changes length exactly as the text does: 10 marks
    // with 2 removed and 5 inserted become 13, which keeps the indexing in paint within bounds.
    lineMarks.insert (lineMarks.begin() + replaced.firstLine, (size_t) replaced.inserted, EntryMark {});
    lineMarks[(size_t) replaced.firstLine] = kept;
}

juce::String InputListEditor::getTooltip()
{
    return getTooltipAt (getMouseXYRelative());
}

juce::String InputListEditor::getTooltipAt (juce::Point<int> position) const
{
    if (lineMarks.empty())
        return {};

    const auto y = position.y;
    // The same reckoning as in getIndexAt. Only the height counts, so the reason appears over the
    // whole line and not just over its mark.
    const auto line = (int) std::floor (verticalBar.getCurrentRangeStart() + (double) (y - (getTextArea().getY() + topIndent)) / getLineHeight());
    const auto mark = getLineMark (line);
    return mark.state == EntryMark::State::notConverted ? mark.reason : juce::String();
}

//==============================================================================
void InputListEditor::tellScreenReader (juce::AccessibilityEvent event)
{
    // There may be no handler, for instance while the component is not in a window, and then
    // nobody needs telling.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (event);
}

std::unique_ptr<juce::AccessibilityHandler> InputListEditor::createAccessibilityHandler()
{
    // A screen reader works through the same methods as the keyboard and mouse: selecting goes
    // through setHighlightedRegion and replacing through edit. Scrolling, line marks and
    // onTextChange therefore follow its changes as well.
    TextViewAccessibility::Text text;
    text.isReadOnly = [this]
    { return isReadOnly(); };
    text.getTotalNumCharacters = [this]
    { return model.getTotalNumChars(); };
    text.getSelection = [this]
    { return model.getSelection(); };
    text.setSelection = [this] (juce::Range<int> range)
    { setHighlightedRegion (range); };
    text.getCaret = [this]
    { return model.getCaret(); };
    text.getText = [this] (juce::Range<int> range)
    { return model.getTextInRange (range); };
    // A screen reader's replacement is one undoable step, as typing is.
    text.setText = [this] (const juce::String& newText)
    {
        newTransaction();
        edit (0, model.getTotalNumChars(), newText, false);
        newTransaction();
    };
    text.getTextBounds = [this] (juce::Range<int> range)
    { return getTextBounds (range); };
    text.getOffsetAt = [this] (juce::Point<int> point)
    { return getCharIndexForPoint (point); };

    return std::make_unique<TextViewAccessibility> (*this, juce::AccessibilityRole::editableText, std::move (text));
}
