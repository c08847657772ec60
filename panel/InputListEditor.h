#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <thread>

/** The input box: a text editor whose paste (Ctrl+V, Shift+Insert and the
    pop-up menu's Paste) takes the clipboard whole or not at all. A list of
    tens of thousands of paths is a normal paste here, and JUCE's X11
    clipboard read cuts it short without a word.

    On X11 the clipboard is read on a helper thread (X11SelectionReader) and
    inserted at the caret when it is in, so the window never waits for the
    owner; elsewhere JUCE's clipboard is read at once.

    Message thread only, like any component. */
class InputListEditor : public juce::TextEditor
{
public:
    /** What a read of the clipboard gave. */
    struct Pasted
    {
        enum class Kind
        {
            text, ///< the whole text, perhaps empty
            notWhole, ///< it could not be taken whole: nothing is inserted
            askJuce ///< no X display, or this program owns the clipboard: JUCE's clipboard has it whole
        };

        Kind kind = Kind::text;
        juce::String text;
    };

    /** Reads the clipboard; may block, and should give up once `cancelled`
        is true. */
    using ClipboardReader = std::function<Pasted (const std::atomic<bool>& cancelled)>;

    explicit InputListEditor (const juce::String& name = {});
    ~InputListEditor() override;

    /** Called when a paste could not be taken whole. */
    std::function<void()> onPasteNotWhole;

    /** Pastes the clipboard at the caret, whole or not at all. A paste
        asked for while another is still being read is ignored. */
    void pasteWhole();

    /** True while a paste is being read on the helper thread. */
    bool isPasting() const noexcept { return pasting; }

    /** Replaces where pasted text comes from; `onHelperThread` says whether
        the reader runs on a helper thread or on the message thread. */
    void setClipboardReader (ClipboardReader reader, bool onHelperThread);

    bool keyPressed (const juce::KeyPress&) override;
    void performPopupMenuAction (int menuItemID) override;

private:
    void insertPasted (const Pasted& pasted);
    void finishReading();
    /** Writes the whole text where $SONDREL_TEST_INPUT_DUMP says, if it is set. */
    void dumpForTests() const;

    ClipboardReader clipboardReader;
    bool readOnHelperThread = false;
    std::thread readerThread;
    std::atomic<bool> cancelled { false };
    bool pasting = false;
    int pasteNumber = 0;
    // This editor's top-level X window, for the reader thread.
    std::atomic<unsigned long> nativeWindow { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputListEditor)
};
