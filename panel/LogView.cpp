/*
 * Draws the log by hand and handles its scrolling, whole-line selection, copying, saving and
 * accessibility, while model keeps the text. A change goes to the model first, then to
 * measureFrom(), then to updateScrollBars() and a repaint: the bars and paint() read widths by
 * line index, so that array must match the model before either runs. Lines too wide for the view
 * are drawn with their paths shortened, cached for one text width at a time. The vertical bar
 * counts in lines and the horizontal one in pixels, and appended text is followed only if the end
 * was in view.
 */
#include "LogView.h"

#include "LineGlyphs.h"
#include "LogLine.h"
#include "LogSaveDialog.h"
#include "ScrollBarPlacement.h"
#include "TextViewAccessibility.h"
#include "Wording.h"

namespace
{
constexpr int border = 1, margin = 2;
const juce::Colour failedColour (0xffc62828);
const juce::Colour unchangedMarkColour (0xff8c8c8c);
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

/** A piece of a log line: a path, which may be shortened, or what joins
    the paths and the reason, which is drawn whole. */
struct Piece
{
    juce::String text;
    bool isPath;
};

/** Splits a line where LogLine joins its parts: "input    =>    output",
    "input    =>    output    reason", "input    reason". A reason is after
    the last gap (a path may hold four spaces, a reason does not); our
    outputs end in ".wav", so a line that ends there has no reason. */
std::vector<Piece> splitLine (const juce::String& line)
{
    const juce::String arrow (LogLine::arrow), gap (LogLine::gap);
    const auto arrowAt = line.indexOf (arrow);

    // An arrow at the very start has no path before it, so such a line is not split here.
    if (arrowAt > 0)
    {
        // "a.flac    =>    b.wav" becomes path, arrow, path. With "    disk full" behind it the
        // rest no longer ends in ".wav" and is cut once more at its last gap. The gap stays with
        // the reason, so the pieces joined together give the line again.
        std::vector<Piece> pieces { { line.substring (0, arrowAt), true }, { arrow, false } };
        const auto rest = line.substring (arrowAt + arrow.length());
        const auto gapAt = rest.endsWithIgnoreCase (".wav") ? -1 : rest.lastIndexOf (gap);

        if (gapAt > 0)
        {
            pieces.push_back ({ rest.substring (0, gapAt), true });
            pieces.push_back ({ rest.substring (gapAt), false });
        }
        else
        {
            pieces.push_back ({ rest, true });
        }

        return pieces;
    }

    const auto gapAt = line.lastIndexOf (gap);
    if (gapAt > 0)
        return { { line.substring (0, gapAt), true }, { line.substring (gapAt), false } };

    // Nothing tells a path from other text here, so the line counts as fixed and shortenLine()
    // gives it back whole.
    return { { line, false } };
}

/** The path with its middle replaced by an ellipsis so that it is at most
    maxWidth wide; more of its end is kept, where the file's name is. */
juce::String shortenMiddle (const juce::String& path, float maxWidth, const juce::Font& font)
{
    if (LineGlyphs::widthOf (font, path) <= maxWidth)
        return path;

    const auto length = path.length();

    // The file's name whole where it leaves room for some of the folder;
    // else a part of both ends, more of the end.
    const auto nameStart = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    // Without a folder before the name, nameWidth is set to maxWidth, which fails the test below
    // and leads to the cut that keeps both ends.
    const auto nameWidth = nameStart > 0 ? LineGlyphs::widthOf (font, ellipsis + path.substring (nameStart)) : maxWidth;
    const auto keepName = nameWidth <= maxWidth * 0.7f;

    // Here kept is the number of characters shown besides the ellipsis and a name kept whole. When
    // both ends are cut, two fifths go to the start: kept = 10 shows 4 characters from the start
    // and 6 from the end.
    const auto withKept = [&path, length, keepName, nameStart] (int kept)
    {
        if (keepName)
            return path.substring (0, juce::jmin (kept, nameStart)) + ellipsis + path.substring (nameStart);

        const auto head = kept * 2 / 5;
        return path.substring (0, head) + ellipsis + path.substring (length - (kept - head));
    };

    // Binary search for the largest kept that fits, taking it that more characters are not
    // narrower.
    int low = 0, high = keepName ? nameStart : length - 1;
    while (low < high)
    {
        // Rounded up, or the loop would stand still once high is low + 1: mid would be low again,
        // and low = mid would change nothing.
        const auto mid = (low + high + 1) / 2;
        if (LineGlyphs::widthOf (font, withKept (mid)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }

    return withKept (low);
}

// Only the paths give way: the room left by the arrow and the reason is dealt out to them, and
// shortenMiddle() cuts each to its share. A line without a path, or with too little room for its
// paths, comes back unchanged, so the result can still be wider than width.
juce::String shortenLine (const juce::String& line, float width, const juce::Font& font)
{
    auto pieces = splitLine (line);

    float fixed = 0.0f;
    std::vector<float> pathWidths;
    for (const auto& piece : pieces)
    {
        if (piece.isPath)
            pathWidths.push_back (LineGlyphs::widthOf (font, piece.text));
        else
            fixed += LineGlyphs::widthOf (font, piece.text);
    }

    // Room for a few letters of each path at least, or it is clipped as it is.
    // A few pixels spare: the pieces measured apart may add up a little short.
    const auto available = width - fixed - (float) margin - 2.0f;
    const auto leastPath = LineGlyphs::widthOf (font, "ab" + ellipsis + "yz");
    if (pathWidths.empty() || available < leastPath * (float) pathWidths.size())
        return line;

    // Two paths share the room; a short one keeps its width, the other gets the rest.
    std::vector<float> targets (pathWidths.size(), available);
    if (pathWidths.size() == 2)
    {
        // With 300 available, paths of 100 and 400 get 100 and 200, while paths of 200 and 250 get
        // 150 each.
        const auto share = available / 2.0f;
        if (pathWidths[0] <= share)
            targets = { pathWidths[0], available - pathWidths[0] };
        else if (pathWidths[1] <= share)
            targets = { available - pathWidths[1], pathWidths[1] };
        else
            targets = { share, share };
    }

    juce::String result;
    // Counts the paths alone, since targets has no entry for the fixed pieces.
    size_t path = 0;
    for (const auto& piece : pieces)
        result += piece.isPath ? shortenMiddle (piece.text, targets[path++], font) : piece.text;

    return result;
}
} // namespace

LogView::LogView()
{
    setWantsKeyboardFocus (true);

    for (auto* bar : { &verticalBar, &horizontalBar })
    {
        // Added without being shown; updateScrollBars() works out when each bar is needed.
        addChildComponent (bar);
        bar->addListener (this);
        bar->setAutoHide (true);
    }

    // A step is one line on the vertical bar, whose unit is a line, and 16 pixels on the
    // horizontal one.
    verticalBar.setSingleStepSize (1.0);
    horizontalBar.setSingleStepSize (16.0);
}

LogView::~LogView() = default;

int LogView::getLineHeight() const
{
    // Rounded up so that a row is a whole number of pixels and not lower than the font: 14.2 gives
    // 15.
    return juce::roundToInt (std::ceil (font.getHeight()));
}

int LogView::getGutterWidth() const
{
    return juce::roundToInt (font.getHeight() * 0.9f);
}

// Follows which bars are visible at the moment, so the result changes when updateScrollBars()
// shows or hides one. The gutter with the marks is still part of it; callers that want the text
// alone take it off.
juce::Rectangle<int> LogView::getTextArea() const
{
    auto area = getLocalBounds().reduced (border);
    const auto thickness = getLookAndFeel().getDefaultScrollbarWidth();

    if (verticalBar.isVisible())
        area.removeFromRight (thickness);

    if (horizontalBar.isVisible())
        area.removeFromBottom (thickness);

    return area.reduced (margin, 0);
}

// Measures from the first changed line to the end; widths before it still hold, as appending does
// not touch those lines. The shortened text of a measured line is dropped too, because the last
// line may have grown since it was cut.
void LogView::measureFrom (int line)
{
    widths.resize ((size_t) model.getNumLines());

    for (auto i = line; i < model.getNumLines(); ++i)
    {
        widths[(size_t) i] = LineGlyphs::widthOf (font, model.getLine (i));
        shortened.erase (i);
    }
}

void LogView::appendText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    // Asked before the text grows: once the bar's limit has moved on, a view that was at the end
    // would no longer seem to be there.
    const auto followEnd = isShowingEnd();
    measureFrom (model.appendText (text));
    updateScrollBars();

    if (followEnd)
        followTheEnd();

    repaint();
    tellScreenReader (juce::AccessibilityEvent::textChanged);
}

void LogView::appendLines (const juce::StringArray& texts, const std::vector<Mark>& newMarks)
{
    if (texts.isEmpty())
        return;

    const auto followEnd = isShowingEnd();

    measureFrom (model.appendLines (texts, newMarks));

    updateScrollBars();

    if (followEnd)
        followTheEnd();

    repaint();
    tellScreenReader (juce::AccessibilityEvent::textChanged);
}

std::vector<LogView::Mark> LogView::marksOf (const std::vector<LogLine::Kind>& kinds)
{
    std::vector<Mark> result;
    result.reserve (kinds.size());

    for (const auto kind : kinds)
        result.push_back (kind == LogLine::Kind::written     ? Mark::written
                          : kind == LogLine::Kind::unchanged ? Mark::unchanged
                          : kind == LogLine::Kind::failed    ? Mark::failed
                                                             : Mark::plain);
    return result;
}

LogView::Mark LogView::getMark (int line) const noexcept
{
    return model.getMark (line);
}

// Shortens afresh instead of using the cache, so a call with some other width does not throw away
// what paint() has cached.
juce::String LogView::getDrawnText (int line, float width) const
{
    if (! juce::isPositiveAndBelow (line, model.getNumLines()))
        return {};

    if (widths[(size_t) line] <= width)
        return model.getLine (line);

    return shortenLine (model.getLine (line), width, font);
}

// Null means that the whole line fits, and the caller then takes the model's text and
// widths[line]. The pointer leads into the cache and holds until that entry is dropped, so it is
// to be used at once. The line must exist.
const LogView::Shortened* LogView::getShortened (int line, float width) const
{
    if (widths[(size_t) line] <= width)
        return nullptr;

    // Measured once per line and width: a resize measures the lines in view again.
    if (shortenedFor != width || shortened.size() > 4096)
    {
        // Entries cut for another width are of no use, and the limit of 4096 keeps scrolling
        // through a long log from growing the cache without end.
        shortened.clear();
        shortenedFor = width;
    }

    auto found = shortened.find (line);
    if (found == shortened.end())
    {
        auto text = shortenLine (model.getLine (line), width, font);
        const auto textWidth = LineGlyphs::widthOf (font, text);
        found = shortened.emplace (line, Shortened { std::move (text), textWidth }).first;
    }

    return &found->second;
}

void LogView::clearMeasures()
{
    shortened.clear();
    shortenedFor = -1.0f;
}

void LogView::setText (const juce::String& text)
{
    model.setText (text);
    widths.clear();
    clearMeasures();
    measureFrom (0);
    updateScrollBars();
    // Goes to the end wherever the view was before, unlike the append calls.
    followTheEnd();
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textChanged);
}

void LogView::clear()
{
    setText ({});
}

juce::String LogView::getText() const
{
    return model.getText();
}

void LogView::selectAll()
{
    model.selectAll();
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textSelectionChanged);
}

void LogView::copySelection() const
{
    // With nothing selected the clipboard keeps what it has.
    if (getSelectedLines().getStart() >= 0)
        copyToClipboard (model.getSelectedText());
}

void LogView::setFont (const juce::Font& newFont)
{
    font = newFont;
    // The shortened texts were cut by the old font's widths.
    clearMeasures();

    for (int i = 0; i < model.getNumLines(); ++i)
        widths[(size_t) i] = LineGlyphs::widthOf (font, model.getLine (i));

    // The row height, the gutter and the widths all come from the font, so the bars are worked out
    // after the measuring.
    updateScrollBars();
    repaint();
}

bool LogView::isShowingEnd() const
{
    // Half a line of slack takes up rounding. This also holds while the whole log fits, as the
    // range then reaches its limit, so a log that outgrows the view begins to follow its end.
    return verticalBar.getCurrentRange().getEnd() >= verticalBar.getMaximumRangeLimit() - 0.5;
}

void LogView::scrollToEnd()
{
    verticalBar.setCurrentRangeStart (verticalBar.getMaximumRangeLimit() - verticalBar.getCurrentRangeSize());
}

void LogView::followTheEnd()
{
    scrollToEnd();

    // The horizontal bar is for the lines now in view, not those before.
    updateScrollBars();
}

void LogView::updateScrollBars()
{
    // Two passes: showing one bar can make room for the other run short.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Read again in the second pass, since the first may have changed which bars are visible
        // and with them the area.
        const auto area = getTextArea();
        // Fractions count: 100 pixels at 15 a row are 6.67 lines. The minimum of 1 keeps the range
        // from being empty in a view without height.
        const auto visibleLines = juce::jmax (1.0, (double) area.getHeight() / getLineHeight());
        // No notification here or below: scrollBarMoved() calls this method, so a message would
        // lead straight back to it.
        verticalBar.setRangeLimits (0.0, juce::jmax ((double) model.getNumLines(), visibleLines), juce::dontSendNotification);
        verticalBar.setCurrentRange (verticalBar.getCurrentRangeStart(), visibleLines, juce::dontSendNotification);

        // The bar covers what is drawn of the lines in view: a line that is
        // shortened to fit needs no scrolling.
        const auto textWidth = area.getWidth() - getGutterWidth();
        const auto first = juce::jmax (0, (int) std::floor (verticalBar.getCurrentRangeStart()));
        const auto end = juce::jmin (model.getNumLines(), first + (int) std::ceil (visibleLines) + 1);
        auto widest = 0.0f;
        for (int line = first; line < end; ++line)
        {
            const auto* shorter = getShortened (line, (float) textWidth);
            widest = juce::jmax (widest, shorter != nullptr ? shorter->width : widths[(size_t) line]);
        }

        horizontalBar.setRangeLimits (0.0, juce::jmax ((double) widest + margin, (double) textWidth), juce::dontSendNotification);
        horizontalBar.setCurrentRange (horizontalBar.getCurrentRangeStart(), juce::jmax (1, textWidth), juce::dontSendNotification);

        const auto thickness = getLookAndFeel().getDefaultScrollbarWidth();
        const auto bounds = getLocalBounds().reduced (border);
        // The half pixel keeps rounding from bringing up the bar for a line that just fits.
        const auto showHorizontal = widest + margin > textWidth + 0.5f;
        // Only whole rows count: with 6.67 visible, 6 lines need no bar and 7 do.
        const auto showVertical = model.getNumLines() > (int) visibleLines;
        placeScrollBars (horizontalBar, verticalBar, bounds, thickness, showHorizontal, showVertical);
    }
}

void LogView::resized()
{
    // The bar still has the range of the old size here, so this tells whether the end was in view
    // before the resize.
    const auto followEnd = isShowingEnd();
    updateScrollBars();

    if (followEnd)
        followTheEnd();
}

int LogView::getLineAt (int y) const
{
    const auto first = verticalBar.getCurrentRangeStart();
    const auto line = (int) std::floor (first + (double) (y - getTextArea().getY()) / getLineHeight());
    return juce::jlimit (0, model.getNumLines() - 1, line);
}

void LogView::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // Other lines in view may need more or less horizontal room.
    if (bar == &verticalBar)
        updateScrollBars();

    repaint();
}

void LogView::drawMark (juce::Graphics& g, Mark mark, juce::Rectangle<float> box) const
{
    // Drawn as shapes: no font needs to have the glyphs.
    const auto size = juce::jmin (box.getWidth(), box.getHeight());

    if (mark == Mark::failed)
    {
        const auto cross = box.withSizeKeepingCentre (size * 0.5f, size * 0.5f);
        g.setColour (failedColour);
        const auto thickness = juce::jmax (1.5f, size * 0.13f);
        g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, thickness);
        g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, thickness);
    }
    else if (mark == Mark::unchanged)
    {
        g.setColour (unchangedMarkColour);
        g.fillEllipse (box.withSizeKeepingCentre (size * 0.25f, size * 0.25f));
    }
}

void LogView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TextEditor::backgroundColourId));

    const auto area = getTextArea();
    const auto gutter = getGutterWidth();
    const auto textArea = area.withTrimmedLeft (gutter);
    const auto textWidth = (float) textArea.getWidth();
    const auto lineHeight = getLineHeight();
    const auto firstLine = verticalBar.getCurrentRangeStart();
    const auto first = (int) std::floor (firstLine);
    // Scrolling sideways moves the text alone; the marks are placed from area and stay where they
    // are.
    const auto x = (float) textArea.getX() - (float) horizontalBar.getCurrentRangeStart();
    const auto selected = getSelectedLines();
    const auto textColour = findColour (juce::TextEditor::textColourId);
    const auto selectedTextColour = findColour (juce::TextEditor::highlightedTextColourId);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setFont (font);

        // Lines are laid out only while in view: from the one the scroll position falls in to the
        // first whose top is below the area.
        for (int line = juce::jmax (0, first); line < model.getNumLines(); ++line)
        {
            const auto top = area.getY() + juce::roundToInt ((line - firstLine) * lineHeight);

            if (top >= area.getBottom())
                break;

            const auto isSelected = line >= selected.getStart() && line <= selected.getEnd() && selected.getStart() >= 0;
            const auto mark = model.getMark (line);

            // The gutter keeps the background, so the mark reads the same when selected.
            drawMark (g, mark, juce::Rectangle<int> (area.getX(), top, gutter, lineHeight).toFloat());

            if (isSelected)
            {
                g.setColour (findColour (juce::TextEditor::highlightColourId));
                g.fillRect (textArea.getX(), top, textArea.getWidth(), lineHeight);
            }

            const auto* shorter = getShortened (line, textWidth);
            // A second, narrower clip for this line's text: scrolled to the left, it must not run
            // over the gutter. It is undone at the end of the turn, or the next line's mark would
            // be clipped away.
            juce::Graphics::ScopedSaveState lineState (g);
            g.reduceClipRegion (textArea);
            // A selected line that failed takes the highlight's text colour, to be readable on it;
            // the cross in the gutter still shows the failure.
            g.setColour (isSelected ? selectedTextColour : (mark == Mark::failed ? failedColour : textColour));
            LineGlyphs (font, shorter != nullptr ? shorter->text : model.getLine (line)).draw (g, (float) juce::roundToInt (x), (float) (top + juce::roundToInt (font.getAscent())));
        }
    }

    // Drawn after the block has restored the clip, which would cut the frame away.
    g.setColour (findColour (hasKeyboardFocus (false) ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRect (getLocalBounds(), border);
}

void LogView::mouseDown (const juce::MouseEvent& e)
{
    // The selection is left alone, so that Copy in the menu applies to what was selected before
    // the click.
    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }

    // A plain press starts a selection of one line, whose anchor mouseDrag() then extends from;
    // with Shift the earlier anchor stays.
    model.moveCursorTo (getLineAt (e.y), e.mods.isShiftDown());
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textSelectionChanged);
}

void LogView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || getSelectedLines().getStart() < 0)
        return;

    // Dragging past the edge scrolls.
    if (e.y < getTextArea().getY())
        verticalBar.moveScrollbarInSteps (-1);
    else if (e.y > getTextArea().getBottom())
        verticalBar.moveScrollbarInSteps (1);

    // After the scrolling, so that getLineAt() counts from the new position and the selection
    // keeps up with the view.
    model.moveCursorTo (getLineAt (e.y), true);
    repaint();
    tellScreenReader (juce::AccessibilityEvent::textSelectionChanged);
}

void LogView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || e.mods.isShiftDown())
        horizontalBar.mouseWheelMove (e, wheel);
    else
        verticalBar.mouseWheelMove (e, wheel);
}

bool LogView::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;

    if (key == juce::KeyPress ('c', command, 0) || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::ctrlModifier, 0))
    {
        copySelection();
        return true;
    }

    if (key == juce::KeyPress ('a', command, 0))
    {
        selectAll();
        return true;
    }

    // One line less than the view holds, so that a line of the old page stays in sight; at least
    // 1, so that a very low view still moves.
    const auto page = juce::jmax (1.0, verticalBar.getCurrentRangeSize() - 1.0);
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // With a selection the arrows move it (extending it with Shift);
        // without, they scroll.
        const auto step = code == juce::KeyPress::upKey ? -1 : 1;

        // The key counts as used only if the bar moved, so at either end it can go on to the
        // parent component.
        if (model.getCursorLine() < 0)
            return verticalBar.moveScrollbarInSteps (step);

        model.moveCursorTo (model.getCursorLine() + step, key.getModifiers().isShiftDown());
        const auto cursorLine = model.getCursorLine();

        if (cursorLine < verticalBar.getCurrentRangeStart())
            verticalBar.setCurrentRangeStart (cursorLine);
        else if (cursorLine + 1 > verticalBar.getCurrentRange().getEnd())
            verticalBar.setCurrentRangeStart (cursorLine + 1 - verticalBar.getCurrentRangeSize());

        repaint();
        tellScreenReader (juce::AccessibilityEvent::textSelectionChanged);
        return true;
    }

    // The comma scrolls first and then returns true, so these keys count as used even where the
    // view cannot move further.
    if (code == juce::KeyPress::pageUpKey)
        return verticalBar.setCurrentRangeStart (verticalBar.getCurrentRangeStart() - page), true;

    if (code == juce::KeyPress::pageDownKey)
        return verticalBar.setCurrentRangeStart (verticalBar.getCurrentRangeStart() + page), true;

    if (code == juce::KeyPress::homeKey)
        return verticalBar.scrollToTop(), true;

    if (code == juce::KeyPress::endKey)
        return scrollToEnd(), true;

    return false;
}

void LogView::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Copy"), getSelectedLines().getStart() >= 0);
    menu.addItem (2, TRANS ("Select all"));
    // The ellipsis is not ASCII, which a plain literal given to TRANS is taken to be.
    menu.addItem (3, Wording::translateUtf8 ("Save log…"));

    // The menu answers after this method has returned, when the view may be gone; the SafePointer
    // is null then. A menu closed without a choice gives 0, which matches no branch.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe = juce::Component::SafePointer<LogView> (this)] (int result)
                        {
                            if (safe == nullptr)
                                return;

                            if (result == 1)
                                safe->copySelection();
                            else if (result == 2)
                                safe->selectAll();
                            else if (result == 3)
                                safe->chooseFileToSave();
                        });
}

void LogView::chooseFileToSave()
{
    // The log is written as it is when the file is chosen.
    if (saveDialog == nullptr)
        saveDialog = std::make_unique<LogSaveDialog> (*this, [this] (const juce::File& file)
                                                      { saveTo (file); });

    // The dialog is kept after its first use, so a second request while it is open reaches the
    // same object, which can bring it forward. Its callback may hold this because the view owns
    // it.
    saveDialog->open (TRANS ("Save log"));
}

bool LogView::saveTo (const juce::File& file)
{
    const auto written = LogSaveDialog::writeAtomically (file, getText());

    // The dialog's callback drops the returned value, so the message goes out here, if anyone has
    // set onStatus.
    if (written.failed() && onStatus != nullptr)
        onStatus (TRANS ("the log could not be saved: %s").replace ("%s", written.getErrorMessage()));

    return written.wasOk();
}

//==============================================================================
void LogView::tellScreenReader (juce::AccessibilityEvent event)
{
    // There may be no handler, for instance while the view is in no window; then there is nobody
    // to tell.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (event);
}

std::unique_ptr<juce::AccessibilityHandler> LogView::createAccessibilityHandler()
{
    // Whole lines are selected here: the selection is told as the
    // characters of its lines, the caret as the start of the line last
    // moved to.
    const auto endOf = [this] (int line)
    { return getLineStart (line) + model.getLine (line).length(); };

    // The functions read the view each time they are called, so they need no update when the log
    // changes. They hold this, which lasts as long as they do because the component owns its
    // handler.
    TextViewAccessibility::Text text;
    text.isReadOnly = []
    { return true; };
    text.getTotalNumCharacters = [this]
    { return model.getTotalNumChars(); };
    text.getSelection = [this, endOf]
    {
        const auto selected = getSelectedLines();
        if (selected.getStart() < 0)
            return juce::Range<int>();
        // With "ab" and "cde" selected as the first two lines this is 0 to 3 + 3 = 6, without the
        // break after the last line.
        return juce::Range<int> (getLineStart (selected.getStart()), endOf (selected.getEnd()));
    };
    text.setSelection = [this] (juce::Range<int> range)
    {
        // Widened to whole lines: 1 to 4 over "ab" and "cde" selects both, and an empty range
        // selects the line it is in.
        model.select (getLineOfIndex (range.getStart()), getLineOfIndex (range.getEnd()));
        repaint();
    };
    text.getCaret = [this]
    { return model.getCursorLine() < 0 ? 0 : getLineStart (model.getCursorLine()); };
    text.getText = [this] (juce::Range<int> range)
    { return getTextInRange (range); };
    text.getTextBounds = [this] (juce::Range<int> range)
    {
        juce::RectangleList<int> bounds;
        const auto area = getTextArea();
        const auto lineHeight = getLineHeight();
        const auto firstInView = verticalBar.getCurrentRangeStart();
        // Kept to the rows around the view, so a range over a long log costs little; for a range
        // wholly outside, first passes last and the list stays empty.
        const auto first = juce::jmax (getLineOfIndex (range.getStart()), (int) firstInView);
        const auto last = juce::jmin (getLineOfIndex (range.getEnd()), (int) firstInView + area.getHeight() / lineHeight + 1);

        for (auto line = first; line <= last; ++line)
            bounds.add (area.getX(), area.getY() + juce::roundToInt ((line - firstInView) * lineHeight), area.getWidth(), lineHeight);
        return bounds;
    };
    // The start of the line under the point; x makes no difference where whole lines are selected.
    text.getOffsetAt = [this] (juce::Point<int> point)
    { return getLineStart (getLineAt (point.y)); };

    return std::make_unique<TextViewAccessibility> (*this, juce::AccessibilityRole::staticText, std::move (text));
}
