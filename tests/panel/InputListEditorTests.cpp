#include "InputListEditor.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Pasted = InputListEditor::Pasted;

const juce::KeyPress ctrlV ('v', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress shiftInsert (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0);

/** A clipboard that gives one answer and counts the reads. */
struct FakeClipboard
{
    Pasted answer;
    std::atomic<int> reads { 0 };

    InputListEditor::ClipboardReader reader()
    {
        return [this] (const std::atomic<bool>&)
        {
            ++reads;
            return answer;
        };
    }
};

void runMessagesUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

struct PasteRoute
{
    const char* name;
    std::function<void (InputListEditor&)> paste;
};

const PasteRoute pasteRoutes[] = {
    { "Ctrl+V", [] (InputListEditor& e)
      { EXPECT_TRUE (e.keyPressed (ctrlV)); } },
    { "Shift+Insert", [] (InputListEditor& e)
      { EXPECT_TRUE (e.keyPressed (shiftInsert)); } },
    { "pop-up menu", [] (InputListEditor& e)
      { e.performPopupMenuAction (juce::StandardApplicationCommandIDs::paste); } },
};
} // namespace

TEST (InputListEditor, EveryPasteRouteInsertsTheWholeClipboardAtTheCaret)
{
    for (const auto& route : pasteRoutes)
    {
        SCOPED_TRACE (route.name);
        FakeClipboard clipboard { { Pasted::Kind::text, "/b.wav\n/c.wav\n" } };
        InputListEditor editor;
        editor.setClipboardReader (clipboard.reader(), false);
        editor.setText ("/a.wav\n/d.wav");
        editor.setCaretPosition (7);

        route.paste (editor);

        EXPECT_EQ (clipboard.reads, 1);
        EXPECT_EQ (editor.getText(), "/a.wav\n/b.wav\n/c.wav\n/d.wav");
    }
}

TEST (InputListEditor, PasteNotTakenWholeChangesNothingAndIsReported)
{
    for (const auto& route : pasteRoutes)
    {
        SCOPED_TRACE (route.name);
        FakeClipboard clipboard { { Pasted::Kind::notWhole, {} } };
        InputListEditor editor;
        editor.setClipboardReader (clipboard.reader(), false);
        editor.setText ("/a.wav");
        int reports = 0;
        editor.onPasteNotWhole = [&reports]
        { ++reports; };

        route.paste (editor);

        EXPECT_EQ (editor.getText(), "/a.wav");
        EXPECT_EQ (reports, 1);
    }
}

TEST (InputListEditor, ReadOnlyEditorNeitherReadsNorPastes)
{
    FakeClipboard clipboard { { Pasted::Kind::text, "/b.wav" } };
    InputListEditor editor;
    editor.setClipboardReader (clipboard.reader(), false);
    editor.setReadOnly (true);

    EXPECT_FALSE (editor.keyPressed (ctrlV));
    editor.performPopupMenuAction (juce::StandardApplicationCommandIDs::paste);

    EXPECT_EQ (clipboard.reads, 0);
    EXPECT_TRUE (editor.getText().isEmpty());
}

TEST (InputListEditor, OtherKeysStillEdit)
{
    FakeClipboard clipboard;
    InputListEditor editor;
    editor.setReturnKeyStartsNewLine (true);
    editor.setClipboardReader (clipboard.reader(), false);

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('b', {}, 'b')));

    EXPECT_EQ (editor.getText(), "a\nb");
    EXPECT_EQ (clipboard.reads, 0);
}

TEST (InputListEditor, ReadOnAHelperThreadArrivesLaterAndOncePerPaste)
{
    std::atomic<bool> release { false };
    std::atomic<int> reads { 0 };
    InputListEditor editor;
    editor.setClipboardReader ([&] (const std::atomic<bool>& cancelled)
                               {
                                   ++reads;
                                   while (! release && ! cancelled)
                                       juce::Thread::sleep (2);
                                   return Pasted { Pasted::Kind::text, "/b.wav\n" }; },
                               true);
    editor.setText ("/a.wav\n");
    editor.moveCaretToEnd();

    EXPECT_TRUE (editor.keyPressed (ctrlV));
    EXPECT_TRUE (editor.isPasting());

    // A second paste while the first is being read is ignored, not queued.
    EXPECT_TRUE (editor.keyPressed (ctrlV));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (editor.getText(), "/a.wav\n");

    release = true;
    runMessagesUntil ([&]
                      { return ! editor.isPasting(); });

    EXPECT_FALSE (editor.isPasting());
    EXPECT_EQ (reads, 1);
    EXPECT_EQ (editor.getText(), "/a.wav\n/b.wav\n");

    // And the next paste reads again.
    EXPECT_TRUE (editor.keyPressed (ctrlV));
    runMessagesUntil ([&]
                      { return ! editor.isPasting(); });
    EXPECT_EQ (reads, 2);
    EXPECT_EQ (editor.getText(), "/a.wav\n/b.wav\n/b.wav\n");
}

TEST (InputListEditor, EditorGoneWhileReadingCancelsTheRead)
{
    std::atomic<bool> sawCancel { false };
    auto editor = std::make_unique<InputListEditor>();
    editor->setClipboardReader ([&] (const std::atomic<bool>& cancelled)
                                {
                                    while (! cancelled)
                                        juce::Thread::sleep (2);
                                    sawCancel = true;
                                    return Pasted { Pasted::Kind::text, "late" }; },
                                true);

    EXPECT_TRUE (editor->keyPressed (ctrlV));
    editor = nullptr;

    EXPECT_TRUE (sawCancel);
    // Its answer, if posted, finds no editor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

TEST_F (PanelTest, PasteNotTakenWholeSaysSoInTheStatusRow)
{
    auto& editor = *panel->inputFilesEditor;
    editor.setClipboardReader ([] (const std::atomic<bool>&)
                               { return Pasted { Pasted::Kind::notWhole, {} }; },
                               false);
    editor.setText ("/kept.wav");

    editor.keyPressed (ctrlV);

    EXPECT_EQ (panel->statusLabel->getText(), "the paste could not be taken whole; nothing was pasted");
    EXPECT_EQ (editor.getText(), "/kept.wav");
}
