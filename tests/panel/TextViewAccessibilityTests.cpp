#include "InputListEditor.h"
#include "LogView.h"

#include <gtest/gtest.h>

// What a screen reader asks of the two hand-drawn views, through the handler
// JUCE's platform code would read (UI Automation on Windows).

TEST (TextViewAccessibility, TheInputListTellsItsTextSelectionAndCaretAndTakesEdits)
{
    InputListEditor editor;
    editor.setSize (400, 200);
    const auto smile = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");
    editor.setText ("/a.flac\n/" + smile + "b.flac");
    editor.setHighlightedRegion ({ 3, 11 });

    const auto handler = editor.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::editableText);
    auto* text = handler->getTextInterface();
    ASSERT_NE (text, nullptr);

    EXPECT_FALSE (text->isReadOnly());
    EXPECT_EQ (text->getTotalNumCharacters(), 16);
    EXPECT_EQ (text->getAllText(), editor.getText());
    EXPECT_EQ (text->getSelection(), juce::Range<int> (3, 11));
    EXPECT_EQ (text->getTextInsertionOffset(), 11);
    EXPECT_EQ (text->getText ({ 8, 11 }), "/" + smile + "b");
    // A range past the end is what there is of it.
    EXPECT_EQ (text->getText ({ 14, 40 }), "ac");

    // A line's bounds, and its place back from a point in it.
    const auto bounds = text->getTextBounds ({ 8, 16 });
    ASSERT_FALSE (bounds.isEmpty());
    EXPECT_EQ (bounds.getBounds().getY(), editor.localAreaToGlobal (editor.getCaretRectangleForCharIndex (8)).getY());
    EXPECT_EQ (text->getOffsetAtPoint (editor.localPointToGlobal (editor.getCaretRectangleForCharIndex (12).getCentre().withX (editor.getCaretRectangleForCharIndex (12).getX()))), 12);

    text->setSelection ({ 0, 2 });
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 2));

    // Its replacement of the text is undone like any edit.
    text->setText ("/c.flac");
    EXPECT_EQ (editor.getText(), "/c.flac");
    EXPECT_TRUE (editor.undo());
    EXPECT_EQ (editor.getText(), "/a.flac\n/" + smile + "b.flac");

    // During a batch it reads, and changes nothing.
    editor.setReadOnly (true);
    EXPECT_TRUE (text->isReadOnly());
    text->setText ("");
    EXPECT_EQ (editor.getTotalNumChars(), 16);
}

TEST (TextViewAccessibility, TheLogTellsItsLinesAndWholeLineSelection)
{
    LogView view;
    view.setBounds (0, 0, 500, 120);
    view.appendLines ({ "/music/a.flac    not converted: cannot read the file", "/music/b.flac    =>    /music/b_44100_16_2.wav" }, {});

    const auto handler = view.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    auto* text = handler->getTextInterface();
    ASSERT_NE (text, nullptr);

    EXPECT_TRUE (text->isReadOnly());
    EXPECT_EQ (text->getTotalNumCharacters(), view.getTotalNumChars());
    EXPECT_EQ (text->getAllText(), view.getText());
    EXPECT_EQ (text->getSelection(), juce::Range<int>());

    const auto second = view.getLineStart (2);
    EXPECT_EQ (text->getText ({ second, second + 13 }), "/music/b.flac");
    EXPECT_EQ (text->getText ({ second - 5, second + 1 }), "file\n/");

    // A selection is of whole lines: the characters of the lines it touches.
    text->setSelection ({ second + 3, second + 5 });
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (2, 2));
    EXPECT_EQ (text->getSelection(), juce::Range<int> (second, view.getTotalNumChars()));
    EXPECT_EQ (text->getTextInsertionOffset(), second);

    view.selectAll();
    EXPECT_EQ (text->getSelection(), juce::Range<int> (0, view.getTotalNumChars()));

    text->setText ("nothing");
    EXPECT_EQ (text->getText ({ second, second + 13 }), "/music/b.flac");
    EXPECT_EQ (text->getOffsetAtPoint (view.localPointToGlobal (juce::Point<int> (50, 1))), 0);
}
