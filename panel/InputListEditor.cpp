#include "InputListEditor.h"

#include "X11SelectionReader.h"

namespace
{
InputListEditor::Pasted readSystemClipboard (const std::atomic<bool>&)
{
    return { InputListEditor::Pasted::Kind::text, juce::SystemClipboard::getTextFromClipboard() };
}

#if JUCE_LINUX || JUCE_BSD
InputListEditor::Pasted readX11Clipboard (const std::atomic<bool>& cancelled, unsigned long windowOfThisProgram)
{
    using Kind = InputListEditor::Pasted::Kind;
    X11SelectionReader::Options options;
    options.windowOfThisProgram = windowOfThisProgram;
    const auto result = X11SelectionReader::read (options, &cancelled);

    switch (result.outcome)
    {
        case X11SelectionReader::Outcome::text:
            return { Kind::text, result.text };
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
} // namespace

InputListEditor::InputListEditor (const juce::String& name)
    : juce::TextEditor (name)
{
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

bool InputListEditor::keyPressed (const juce::KeyPress& key)
{
    // The same keys as the editor's own paste.
    if (key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0)
        || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0))
    {
        if (isReadOnly())
            return false;

        pasteWhole();
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

void InputListEditor::performPopupMenuAction (int menuItemID)
{
    if (menuItemID == juce::StandardApplicationCommandIDs::paste)
        pasteWhole();
    else
        juce::TextEditor::performPopupMenuAction (menuItemID);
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

                                    juce::MessageManager::callAsync ([safeThis, number, pasted = std::move (pasted)]
                                                                     {
                                                                         // Dropped if the editor is gone, or this read was
                                                                         // called off and another may have begun.
                                                                         if (safeThis == nullptr || ! safeThis->pasting || safeThis->pasteNumber != number)
                                                                             return;

                                                                         safeThis->pasting = false;
                                                                         safeThis->insertPasted (pasted);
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

void InputListEditor::insertPasted (const Pasted& pasted)
{
    if (isReadOnly())
        return;

    switch (pasted.kind)
    {
        case Pasted::Kind::text:
            if (pasted.text.isNotEmpty())
            {
                newTransaction();
                insertTextAtCaret (pasted.text);
                dumpForTests();
            }
            break;

        case Pasted::Kind::notWhole:
            if (onPasteNotWhole != nullptr)
                onPasteNotWhole();
            break;

        case Pasted::Kind::askJuce:
            insertPasted (readSystemClipboard (cancelled));
            break;
    }
}
