#include "LogView.h"

#include "ClipboardText.h"

namespace
{
constexpr int border = 1, margin = 2;
}

LogView::LogView()
{
    setWantsKeyboardFocus (true);

    for (auto* bar : { &verticalBar, &horizontalBar })
    {
        addChildComponent (bar);
        bar->addListener (this);
        bar->setAutoHide (true);
    }

    verticalBar.setSingleStepSize (1.0);
    horizontalBar.setSingleStepSize (16.0);
}

LogView::~LogView() = default;

int LogView::getLineHeight() const
{
    return juce::roundToInt (std::ceil (font.getHeight()));
}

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

void LogView::addLines (const juce::String& text)
{
    auto lineStart = text.getCharPointer();
    bool first = true;

    const auto addPiece = [this, &first] (juce::String piece)
    {
        totalChars += piece.length() + (first ? 0 : 1);

        if (first)
            lines.getReference (lines.size() - 1) += piece;
        else
            lines.add (std::move (piece));

        widestLine = juce::jmax (widestLine, font.getStringWidthFloat (lines[lines.size() - 1]));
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

    addPiece (juce::String (lineStart));
}

void LogView::appendText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto followEnd = isShowingEnd();
    addLines (text);
    updateScrollBars();

    if (followEnd)
        scrollToEnd();

    repaint();
}

void LogView::setText (const juce::String& text)
{
    lines = juce::StringArray (juce::String());
    totalChars = 0;
    widestLine = 0.0f;
    anchorLine = cursorLine = -1;
    addLines (text);
    updateScrollBars();
    scrollToEnd();
    repaint();
}

void LogView::clear()
{
    setText ({});
}

juce::String LogView::getText() const
{
    return lines.joinIntoString ("\n");
}

juce::Range<int> LogView::getSelectedLines() const noexcept
{
    if (anchorLine < 0 || cursorLine < 0)
        return { -1, -1 };

    return { juce::jmin (anchorLine, cursorLine), juce::jmax (anchorLine, cursorLine) };
}

void LogView::selectAll()
{
    anchorLine = 0;
    cursorLine = lines.size() - 1;
    repaint();
}

void LogView::copySelection() const
{
    const auto selected = getSelectedLines();

    if (selected.getStart() >= 0)
        ClipboardText::copy (lines.joinIntoString ("\n", selected.getStart(), selected.getLength() + 1));
}

void LogView::setFont (const juce::Font& newFont)
{
    font = newFont;
    widestLine = 0.0f;

    for (const auto& line : lines)
        widestLine = juce::jmax (widestLine, font.getStringWidthFloat (line));

    updateScrollBars();
    repaint();
}

bool LogView::isShowingEnd() const
{
    return verticalBar.getCurrentRange().getEnd() >= verticalBar.getMaximumRangeLimit() - 0.5;
}

void LogView::scrollToEnd()
{
    verticalBar.setCurrentRangeStart (verticalBar.getMaximumRangeLimit() - verticalBar.getCurrentRangeSize());
}

void LogView::updateScrollBars()
{
    // Two passes: showing one bar can make room for the other run short.
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto area = getTextArea();
        const auto visibleLines = juce::jmax (1.0, (double) area.getHeight() / getLineHeight());
        verticalBar.setRangeLimits (0.0, juce::jmax ((double) lines.size(), visibleLines), juce::dontSendNotification);
        verticalBar.setCurrentRange (verticalBar.getCurrentRangeStart(), visibleLines, juce::dontSendNotification);
        horizontalBar.setRangeLimits (0.0, juce::jmax ((double) widestLine + margin, (double) area.getWidth()), juce::dontSendNotification);
        horizontalBar.setCurrentRange (horizontalBar.getCurrentRangeStart(), juce::jmax (1, area.getWidth()), juce::dontSendNotification);

        const auto thickness = getLookAndFeel().getDefaultScrollbarWidth();
        auto bounds = getLocalBounds().reduced (border);
        const auto showHorizontal = widestLine + margin > area.getWidth() + 0.5f;
        const auto showVertical = lines.size() > (int) visibleLines;
        horizontalBar.setVisible (showHorizontal);
        verticalBar.setVisible (showVertical);

        if (showHorizontal)
            horizontalBar.setBounds (bounds.removeFromBottom (thickness).withTrimmedRight (showVertical ? thickness : 0));

        if (showVertical)
            verticalBar.setBounds (bounds.removeFromRight (thickness));
    }
}

void LogView::resized()
{
    const auto followEnd = isShowingEnd();
    updateScrollBars();

    if (followEnd)
        scrollToEnd();
}

int LogView::getLineAt (int y) const
{
    const auto first = verticalBar.getCurrentRangeStart();
    const auto line = (int) std::floor (first + (double) (y - getTextArea().getY()) / getLineHeight());
    return juce::jlimit (0, lines.size() - 1, line);
}

void LogView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TextEditor::backgroundColourId));

    const auto area = getTextArea();
    const auto lineHeight = getLineHeight();
    const auto firstLine = verticalBar.getCurrentRangeStart();
    const auto first = (int) std::floor (firstLine);
    const auto x = (float) area.getX() - (float) horizontalBar.getCurrentRangeStart();
    const auto selected = getSelectedLines();
    const auto textColour = findColour (juce::TextEditor::textColourId);
    const auto selectedTextColour = findColour (juce::TextEditor::highlightedTextColourId);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setFont (font);

        for (int line = juce::jmax (0, first); line < lines.size(); ++line)
        {
            const auto top = area.getY() + juce::roundToInt ((line - firstLine) * lineHeight);

            if (top >= area.getBottom())
                break;

            const auto isSelected = line >= selected.getStart() && line <= selected.getEnd() && selected.getStart() >= 0;

            if (isSelected)
            {
                g.setColour (findColour (juce::TextEditor::highlightColourId));
                g.fillRect (area.getX(), top, area.getWidth(), lineHeight);
            }

            g.setColour (isSelected ? selectedTextColour : textColour);
            g.drawSingleLineText (lines[line], juce::roundToInt (x), top + juce::roundToInt (font.getAscent()));
        }
    }

    g.setColour (findColour (hasKeyboardFocus (false) ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRect (getLocalBounds(), border);
}

void LogView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }

    const auto line = getLineAt (e.y);

    if (! e.mods.isShiftDown() || anchorLine < 0)
        anchorLine = line;

    cursorLine = line;
    repaint();
}

void LogView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || anchorLine < 0)
        return;

    // Dragging past the edge scrolls.
    if (e.y < getTextArea().getY())
        verticalBar.moveScrollbarInSteps (-1);
    else if (e.y > getTextArea().getBottom())
        verticalBar.moveScrollbarInSteps (1);

    cursorLine = getLineAt (e.y);
    repaint();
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

    const auto page = juce::jmax (1.0, verticalBar.getCurrentRangeSize() - 1.0);
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // With a selection the arrows move it (extending it with Shift);
        // without, they scroll.
        const auto step = code == juce::KeyPress::upKey ? -1 : 1;

        if (cursorLine < 0)
            return verticalBar.moveScrollbarInSteps (step);

        cursorLine = juce::jlimit (0, lines.size() - 1, cursorLine + step);

        if (! key.getModifiers().isShiftDown())
            anchorLine = cursorLine;

        if (cursorLine < verticalBar.getCurrentRangeStart())
            verticalBar.setCurrentRangeStart (cursorLine);
        else if (cursorLine + 1 > verticalBar.getCurrentRange().getEnd())
            verticalBar.setCurrentRangeStart (cursorLine + 1 - verticalBar.getCurrentRangeSize());

        repaint();
        return true;
    }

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
    menu.addItem (2, TRANS ("Select All"));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe = juce::Component::SafePointer<LogView> (this)] (int result)
                        {
                            if (safe == nullptr)
                                return;

                            if (result == 1)
                                safe->copySelection();
                            else if (result == 2)
                                safe->selectAll();
                        });
}
