/*
 * Drives the input list editor by key presses, menu commands and hand-made mouse events, and
 * checks the text, selection and caret that result. Clipboard access is replaced for each editor
 * by a reader function; the flag given with it chooses between a read inside the paste call and
 * one on a helper thread, whose answer arrives only while the message loop runs. Ordinary edits
 * are listed in a table, and one loop applies each of them, undoes it and redoes it. The last test
 * repeats the main operations on a hundred thousand lines.
 */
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
    // Atomic because an editor set to read on a helper thread calls its reader off the message
    // thread.
    std::atomic<int> reads { 0 };

    InputListEditor::ClipboardReader reader()
    {
        // The reader points back at this object, so the clipboard must outlive the editor's use of
        // it; the tests declare it before the editor, which is therefore destroyed first.
        return [this] (const std::atomic<bool>&)
        {
            ++reads;
            return answer;
        };
    }
};

// Gives up silently after 500 turns of 10 ms, about five seconds, so a caller must check the
// outcome itself. `done` is asked before each turn, and nothing is dispatched if it already holds.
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

// The key routes also require that the key is reported as handled. The menu route runs the command
// by its ID, without opening a menu.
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
        // "/a.wav" has six characters and its line break is the seventh, so 7 is the start of the
        // second line. The pasted text ends in a break, which keeps "/d.wav" on a line of its own.
        editor.setCaretPosition (7);

        route.paste (editor);

        // The text can be checked straight away, with no message loop, because `false` makes the
        // read happen inside the paste call. Exactly one read shows that a route does not reach
        // the reader twice.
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
        // The callback is the only sign of a refused paste, as the text stays the same; it must
        // come once for each attempt.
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

    // Read-only has to be tested before the clipboard is touched: the key is left unhandled and
    // the read count below stays at zero.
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
    // Typing and Return must not go through the reader; only a paste may.
    EXPECT_EQ (clipboard.reads, 0);
}

TEST (InputListEditor, ReadOnAHelperThreadArrivesLaterAndOncePerPaste)
{
    // The flag and the counter are shared with the helper thread, hence atomic. They are declared
    // before the editor, so they still exist while its destructor deals with a running read.
    std::atomic<bool> release { false };
    std::atomic<int> reads { 0 };
    InputListEditor editor;
    editor.setClipboardReader ([&] (const std::atomic<bool>& cancelled)
                               {
                                   ++reads;
                                   // Waiting on `cancelled` too lets the reader end if the editor
                                   // goes before `release` is set; otherwise the thread would spin
                                   // on.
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
    // Runs the loop long enough for a wrongly early answer to land. The reader is still held, so
    // the text must be unchanged.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (editor.getText(), "/a.wav\n");

    release = true;
    runMessagesUntil ([&]
                      { return ! editor.isPasting(); });

    EXPECT_FALSE (editor.isPasting());
    // One read and one inserted line for two key presses: the second press was handled but started
    // nothing, and left nothing behind to run later.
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
    // The reader above ends only when cancelled, so the editor's destructor has to raise that flag
    // for this test to pass.
    editor = nullptr;

    // Read with no wait in between, so the destructor must stay until the reader has seen the
    // cancel. That matters because the reader writes to a local variable of this test.
    EXPECT_TRUE (sawCancel);
    // Its answer, if posted, finds no editor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

TEST_F (PanelTest, PasteNotTakenWholeSaysSoInTheStatusRow)
{
    auto& editor = *ui (*panel).inputFilesEditor;
    editor.setClipboardReader ([] (const std::atomic<bool>&)
                               { return Pasted { Pasted::Kind::notWhole, {} }; },
                               false);
    editor.setText ("/kept.wav");

    editor.keyPressed (ctrlV);

    // The panel's own handler for a refused paste writes this text. The read is synchronous, so it
    // is already there when keyPressed returns.
    EXPECT_EQ (ui (*panel).statusLabel->getText(), "the paste could not be taken whole; nothing was pasted");
    EXPECT_EQ (editor.getText(), "/kept.wav");
}

namespace
{
const auto command = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

// Carries the character as its text, which is what makes the editor insert it. `key` below passes
// 0 instead, so it stands for a command or a movement key.
juce::KeyPress typed (juce::juce_wchar c) { return juce::KeyPress ((int) c, {}, c); }
juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

/** The reader a paste uses once the text was copied here: JUCE's clipboard. */
/** A clipboard of the test's own for the editor's copy and paste: the
    system's may be served by another program, or by none without a display. */
struct TestClipboard
{
    juce::String text;

    // Joins both directions in `text`: a copy stores into it and a later paste reads it back at
    // that moment. Both functions point to this object, so it must exist for as long as the editor
    // may copy or paste.
    void attach (InputListEditor& editor)
    {
        editor.copyToClipboard = [this] (const juce::String& t)
        { text = t; };
        editor.setClipboardReader ([this] (const std::atomic<bool>&)
                                   { return Pasted { Pasted::Kind::text, text }; },
                                   false);
    }
};

// One row of the edit table. Whatever `edit` does must amount to a single undo step, or change
// nothing, because the loop sends one undo and expects `text` back.
struct EditCase
{
    const char* name;
    const char* text;
    juce::Range<int> selection; ///< caret at the end, anchor at the start
    std::function<void (InputListEditor&)> edit;
    const char* expected;
};

/** Pastes UTF-8 text through the editor's paste. */
void pasteText (InputListEditor& e, const char* utf8)
{
    // The closure holds its own copy of the text, since the editor keeps this reader after the
    // function has returned.
    e.setClipboardReader ([text = std::string (utf8)] (const std::atomic<bool>&)
                          { return Pasted { Pasted::Kind::text, text.c_str() }; },
                          false);
    e.pasteWhole();
}

// Sends the keys in order and ignores whether each was handled; a case that cares about that calls
// keyPressed itself.
void press (InputListEditor& e, std::initializer_list<juce::KeyPress> keys)
{
    for (const auto& k : keys)
        e.keyPressed (k);
}

// Indices count characters, with a line break as one. In "/a.wav\n/b.wav" the range 1 to 8 covers
// "a.wav\n/", so typing x leaves "/xb.wav". Pasting "x\r\ny\rz\n" over the same range gives
// "/x\ny\nz\nb.wav": each kind of line break becomes a single "\n". A range such as { 6, 6 } is
// only a caret.
const EditCase editCases[] = {
    { "select all, Delete", "/a.wav\n/b.wav", {}, [] (InputListEditor& e)
      { press (e, { key ('a', command), key (juce::KeyPress::deleteKey) }); },
      "" },
    { "select all, Backspace", "/a.wav\n/b.wav", {}, [] (InputListEditor& e)
      { press (e, { key ('a', command), key (juce::KeyPress::backspaceKey) }); },
      "" },
    { "menu Select All, menu Delete", "/a.wav\n/b.wav", {}, [] (InputListEditor& e)
      {
          e.performPopupMenuAction (juce::StandardApplicationCommandIDs::selectAll);
          e.performPopupMenuAction (juce::StandardApplicationCommandIDs::del);
      },
      "" },
    { "typing replaces the selection", "/a.wav\n/b.wav", { 1, 8 }, [] (InputListEditor& e)
      { press (e, { typed ('x') }); },
      "/xb.wav" },
    { "typed characters are one undo", "/a.wav", { 6, 6 }, [] (InputListEditor& e)
      { press (e, { typed ('x'), typed ('y'), typed ('z') }); },
      "/a.wavxyz" },
    { "non-ASCII typing", "/a", { 2, 2 }, [] (InputListEditor& e)
      { press (e, { typed (0xfc), typed (0x4e2d) }); },
      "/a\xc3\xbc\xe4\xb8\xad" },
    { "input method replaces its composition", "/ab", { 3, 3 }, [] (InputListEditor& e)
      {
          e.insertTextAtCaret (juce::String::fromUTF8 ("zh"));
          // Selects the two letters just inserted at 3, so that the next insertion replaces them
          // as an input method does. Undo must then go straight back to "/ab", without stopping at
          // "zh".
          e.setHighlightedRegion ({ 3, 5 });
          e.insertTextAtCaret (juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"));
      },
      "/ab\xe4\xb8\xad\xe6\x96\x87" },
    { "Return starts a new line", "/a.wav/b.wav", { 6, 6 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::returnKey) }); },
      "/a.wav\n/b.wav" },
    { "Backspace at a line start joins the lines", "/a\n/b", { 3, 3 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::backspaceKey) }); },
      "/a/b" },
    { "Delete at a line end joins the lines", "/a\n/b", { 2, 2 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::deleteKey) }); },
      "/a/b" },
    { "Shift+Home then Delete takes the line's start", "/one\n/two", { 9, 9 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::homeKey, shift), key (juce::KeyPress::deleteKey) }); },
      "/one\n" },
    { "Shift+Ctrl+Home then Backspace takes all before the caret", "/one\n/two", { 7, 7 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::homeKey, shift | command), key (juce::KeyPress::backspaceKey) }); },
      "wo" },
    { "Ctrl+End then typing appends", "/one\n/two", { 0, 0 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::endKey, command), typed ('!') }); },
      "/one\n/two!" },
    { "Shift+Right twice then Ctrl+X", "/one", { 1, 1 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::rightKey, shift), key (juce::KeyPress::rightKey, shift), key ('x', command) }); },
      "/e" },
    { "Shift+Delete cuts", "/one", { 1, 3 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::deleteKey, shift) }); },
      "/e" },
    { "Shift+Down selects to the next line", "/one\n/two\n/three", { 0, 0 }, [] (InputListEditor& e)
      { press (e, { key (juce::KeyPress::downKey, shift), key (juce::KeyPress::deleteKey) }); },
      "/two\n/three" },
    { "Tab inserts nothing", "/one", { 4, 4 }, [] (InputListEditor& e)
      { EXPECT_FALSE (e.keyPressed (key (juce::KeyPress::tabKey))); },
      "/one" },
    // A paste arrives in lines; undo and redo must give back the same text.
    { "a paste of lines replaces the selection", "/a.wav\n/b.wav", { 1, 8 }, [] (InputListEditor& e)
      { pasteText (e, "x\r\ny\rz\n"); },
      "/x\ny\nz\nb.wav" },
    { "a paste of one line in a line", "/a.wav", { 1, 1 }, [] (InputListEditor& e)
      { pasteText (e, "\xe4\xb8\xad/"); },
      "/\xe4\xb8\xad/a.wav" },
    { "a paste ending in a break at the end", "/a.wav", { 6, 6 }, [] (InputListEditor& e)
      { pasteText (e, "\n/b.wav\n"); },
      "/a.wav\n/b.wav\n" },
};
} // namespace

// Applies each row to a fresh editor, so no undo history passes from one case to the next.
TEST (InputListEditor, EditsDoWhatTheKeysSayAndUndoAndRedoThem)
{
    for (const auto& c : editCases)
    {
        SCOPED_TRACE (c.name);
        InputListEditor editor;
        editor.setSize (300, 200);
        editor.setText (juce::String::fromUTF8 (c.text));
        editor.setHighlightedRegion (c.selection);

        c.edit (editor);
        const auto expected = juce::String::fromUTF8 (c.expected);
        EXPECT_EQ (editor.getText(), expected);
        // The count is in characters, not bytes: "/a" with the two non-ASCII characters typed
        // after it is 4, though it takes 7 bytes in UTF-8.
        EXPECT_EQ (editor.getTotalNumChars(), expected.length());

        // The Tab case changes nothing, yet the key must still be handled and the text must stay,
        // so the text given by setText is not itself something undo takes away.
        EXPECT_EQ (editor.keyPressed (key ('z', command)), true);
        EXPECT_EQ (editor.getText(), juce::String::fromUTF8 (c.text));

        // Redo is tried by both of its keys, with a menu undo in between, which also shows that a
        // redone edit can be undone again.
        editor.keyPressed (key ('y', command));
        EXPECT_EQ (editor.getText(), expected);
        editor.performPopupMenuAction (juce::StandardApplicationCommandIDs::undo);
        editor.keyPressed (key ('z', command | shift));
        EXPECT_EQ (editor.getText(), expected);
    }
}

TEST (InputListEditor, CutThenPasteElsewhereMovesTheText)
{
    struct Route
    {
        const char* name;
        juce::KeyPress copyKey, pasteKey;
    };

    const Route routes[] = {
        { "Ctrl+C, Ctrl+V", key ('c', command), key ('v', command) },
        { "Ctrl+Insert, Shift+Insert", key (juce::KeyPress::insertKey, command), key (juce::KeyPress::insertKey, shift) },
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.name);
        InputListEditor editor;
        TestClipboard clipboard;
        clipboard.attach (editor);
        editor.setText ("/a.wav\n/b.wav\n");

        // The first line, with its line break, to the end.
        editor.setHighlightedRegion ({ 0, 7 });
        // Copying has to leave the selection in place, because the Delete that follows relies on
        // it to remove the same seven characters.
        editor.keyPressed (route.copyKey);
        EXPECT_EQ (clipboard.text, "/a.wav\n");
        editor.keyPressed (key (juce::KeyPress::deleteKey));
        // The text is now "/b.wav\n", so the caret goes to the empty last line and the paste does
        // not run into "/b.wav".
        editor.keyPressed (key (juce::KeyPress::endKey, command));
        editor.keyPressed (route.pasteKey);

        EXPECT_EQ (editor.getText(), "/b.wav\n/a.wav\n");
        // The caret must end up behind the pasted text, here at 14, so that typing or another
        // paste carries on from there.
        EXPECT_EQ (editor.getCaretPosition(), editor.getTotalNumChars());
    }
}

TEST (InputListEditor, ReadOnlyKeepsCopyAndSelectionButNotEdits)
{
    InputListEditor editor;
    TestClipboard clipboard;
    clipboard.attach (editor);
    editor.setText ("/a.wav");
    editor.setReadOnly (true);

    EXPECT_TRUE (editor.keyPressed (key ('a', command)));
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_TRUE (editor.keyPressed (key ('c', command)));
    EXPECT_EQ (clipboard.text, "/a.wav");

    // Everything is still selected from Ctrl+A, so a single edit that got through would replace or
    // remove the whole text and show up below.
    for (const auto& k : { key (juce::KeyPress::deleteKey), typed ('x'), key ('x', command), key (juce::KeyPress::returnKey) })
        editor.keyPressed (k);
    // Input methods insert through this call and not through keyPressed, so it needs to respect
    // read-only on its own.
    editor.insertTextAtCaret ("x");

    EXPECT_EQ (editor.getText(), "/a.wav");
}

TEST (InputListEditor, MouseClicksPlaceShiftClicksExtendAndDoubleClicksTakeAWord)
{
    InputListEditor editor;
    editor.setSize (400, 200);
    editor.setText ("/music/first track.flac\n/music/second.flac");

    // Gives the left edge of the character at `index`, at half the height of its line, so that a
    // click there puts the caret exactly at that index.
    const auto pointAt = [&] (int index)
    {
        const auto caret = editor.getCaretRectangleForCharIndex (index).toFloat();
        return juce::Point<float> (caret.getX(), caret.getCentreY());
    };
    // Builds the event from a given position, without the real pointer. The same point also serves
    // as the mouse-down position.
    const auto mouse = [&] (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, juce::Time(), at, juce::Time(), clicks, false);
    };
    const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    editor.mouseDown (mouse (pointAt (7), leftButton, 1));
    EXPECT_EQ (editor.getCaretPosition(), 7);

    // The plain click at 7 left the anchor there. The first line takes 24 characters with its
    // break, so 31 is just behind "/music/" in the second line and the selection crosses the
    // break.
    editor.mouseDown (mouse (pointAt (31), leftButton.withFlags (juce::ModifierKeys::shiftModifier), 1));
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (7, 31));
    EXPECT_EQ (editor.getTextInRange (editor.getHighlightedRegion()), "first track.flac\n/music/");

    // Index 15 is inside "track", which runs from 13 to 18; the space before it and the dot after
    // it end the word.
    editor.mouseDoubleClick (mouse (pointAt (15), leftButton, 2));
    EXPECT_EQ (editor.getTextInRange (editor.getHighlightedRegion()), "track");

    // A drag from a point selects up to where it is now.
    editor.mouseDown (mouse (pointAt (1), leftButton, 1));
    editor.mouseDrag (mouse (pointAt (6), leftButton, 1));
    EXPECT_EQ (editor.getTextInRange (editor.getHighlightedRegion()), "music");
}

TEST (InputListEditor, OneHundredThousandLinesSelectPaintCopyDeleteAndUndo)
{
    juce::StringArray paths;
    for (int i = 0; i < 100000; ++i)
        paths.add ("/home/someone/Music/Some Artist/album " + juce::String (i / 100) + "/track " + juce::String (i) + ".flac");
    // The break goes between the paths only, so there are exactly as many lines as paths and no
    // empty one at the end.
    const auto text = paths.joinIntoString ("\n");

    InputListEditor editor;
    editor.setSize (768, 201);
    editor.setText (text);
    EXPECT_EQ (editor.getNumLines(), 100000);
    EXPECT_EQ (editor.getTotalNumChars(), text.length());

    // Paints into an image of the editor's size, so no window is needed and two states can be
    // compared pixel by pixel.
    const auto paint = [&]
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image;
    };
    const auto unselected = paint();

    editor.keyPressed (key ('a', command));
    const auto selected = paint();
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, text.length()));
    // Behind the first line's text, the highlight shows.
    EXPECT_NE (selected.getPixelAt (6, 5), unselected.getPixelAt (6, 5));

    // JUCE's own clipboard read cannot take 6 MB: the copy is caught here.
    juce::String copied;
    editor.copyToClipboard = [&copied] (const juce::String& t)
    { copied = t; };
    editor.keyPressed (key ('c', command));
    EXPECT_EQ (copied, text);

    editor.keyPressed (key (juce::KeyPress::deleteKey));
    paint();
    EXPECT_EQ (editor.getText(), "");
    // An empty text still counts as one line; the paint just before it checks that this state can
    // be drawn.
    EXPECT_EQ (editor.getNumLines(), 1);

    // A single undo has to bring back all the lines, character for character.
    editor.keyPressed (key ('z', command));
    EXPECT_EQ (editor.getText(), text);

    // Typing in the middle moves only what follows.
    editor.setCaretPosition (editor.getTextInRange ({ 0, text.length() }).indexOf ("track 50000.flac"));
    editor.keyPressed (typed ('x'));
    paint();
    // Track 50000 is in album 50000 / 100 = 500 and is the first one there, so the first "album
    // 500/" found is the edited line. The range is one longer than the original text because of
    // the typed x.
    EXPECT_EQ (editor.getTextInRange ({ 0, text.length() + 1 }).fromFirstOccurrenceOf ("album 500/", false, false).upToFirstOccurrenceOf ("\n", false, false), "xtrack 50000.flac");
}
