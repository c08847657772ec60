// JUCE's own views on the input list's and the log's loads, for comparison
// with ours (PanelScaleBench input-list and its log view lines): the same
// 100,000 paths in a CodeDocument shown by a CodeEditorComponent, each key
// with the paint that follows it; the same 100,000 long log lines in a
// ListBox, appended, painted at the end and at the start, resized.
//   PanelJuceViewsBench [lines=100000]
#include <juce_gui_extra/juce_gui_extra.h>

#include <sys/resource.h>

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// The figure is the process's high-water mark, in kilobytes on Linux. It never falls, so a later
// reading still includes the peak of every earlier step.
long peakRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Draws the view into a new image, so no window or display is involved. The view needs a size
// first, because the image takes its width and height from it.
void paintView (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, true);
}

// Runs the step and a full paint inside one timed span, so work that a view puts off until it is
// drawn still counts towards the key. Creating the image is part of the time.
template <typename Step>
void timeKey (juce::Component& view, const char* name, Step&& step)
{
    const auto start = nowMs();
    step();
    paintView (view);
    std::printf ("  %-34s %9.1f ms per key\n", name, nowMs() - start);
    // Shows each figure at once, before a next step that may take long.
    std::fflush (stdout);
}

// The keys form a chain and their order matters: copy and delete act on what Ctrl+A selected, undo
// needs the deletion before it, and the later typing changes the text. Keys go straight to
// keyPressed, so the editor needs no keyboard focus.
void benchCodeEditor (int lineCount)
{
    juce::CodeDocument document;
    juce::CodeEditorComponent editor (document, nullptr);
    editor.setSize (768, 201);
    const auto command = juce::ModifierKeys::commandModifier;

    juce::StringArray paths;
    // A hundred tracks share an album: i = 12345 gives "album 0123/track 012345.flac".
    for (int i = 0; i < lineCount; ++i)
        paths.add ("/home/someone/Music/Some Artist/album " + juce::String (i / 100).paddedLeft ('0', 4) + "/track "
                   + juce::String (i).paddedLeft ('0', 6) + ".flac");
    // Kept until after the undo, as the reference for the restored text. The last path has no line
    // break after it.
    const auto text = paths.joinIntoString ("\n");

    auto start = nowMs();
    document.replaceAllContent (text);
    paintView (editor);
    std::printf ("CodeEditorComponent, %d lines: set and painted in %.1f ms\n", lineCount, nowMs() - start);
    std::fflush (stdout);

    timeKey (editor, "select all (Ctrl+A)", [&]
             { editor.keyPressed (juce::KeyPress ('a', command, 0)); });
    // What its copy puts on the clipboard, without the clipboard.
    juce::String copied;
    timeKey (editor, "copy (the selected text)", [&]
             { copied = editor.getTextInRange (editor.getHighlightedRegion()); });
    timeKey (editor, "delete the selection (Delete)", [&]
             { editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); });
    timeKey (editor, "undo (Ctrl+Z)", [&]
             { editor.keyPressed (juce::KeyPress ('z', command, 0)); });
    // Compared outside the timed steps, and before the typing below makes the document differ from
    // the reference.
    const auto restored = document.getAllContent() == text;
    timeKey (editor, "go to the end (Ctrl+End)", [&]
             { editor.keyPressed (juce::KeyPress (juce::KeyPress::endKey, command, 0)); });
    timeKey (editor, "type a character at the end", [&]
             { editor.keyPressed (juce::KeyPress ('x', {}, 'x')); });
    // Moving the caret and painting here are not timed, so the next key is charged for its own
    // work and not for the jump. With 100,000 lines the caret lands at the start of line index
    // 50,000.
    editor.moveCaretTo (juce::CodeDocument::Position (document, lineCount / 2, 0), false);
    paintView (editor);
    timeKey (editor, "type a character in the middle", [&]
             { editor.keyPressed (juce::KeyPress ('x', {}, 'x')); });
    timeKey (editor, "page down", [&]
             { editor.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)); });
    timeKey (editor, "wheel scroll", [&]
             {
                 auto source = juce::Desktop::getInstance().getMainMouseSource();
                 const juce::Point<float> at (20.0f, 20.0f);
                 const auto now = juce::Time::getCurrentTime();
                 const juce::MouseEvent event (source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now, at, now, 0, false);
                 juce::MouseWheelDetails wheel {};
                 // A negative value scrolls down, towards later lines.
                 wheel.deltaY = -0.5f;
                 editor.mouseWheelMove (event, wheel); });
    std::printf ("  undo gave the whole text back: %s; copied %d characters; peak RSS %ld kB\n", restored ? "yes" : "NO", copied.length(), peakRssKb());
}

/** The log's lines as rows, failed ones red. */
struct LogRows : juce::ListBoxModel
{
    juce::StringArray texts;
    // Runs parallel to the texts: one row number indexes both, so each added text needs its flag.
    std::vector<bool> failed;

    int getNumRows() override { return texts.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll (juce::Colours::lightblue);
        g.setColour (failed[(size_t) row] ? juce::Colours::red : juce::Colours::black);
        g.setFont (14.0f);
        g.drawText (texts[row], 14, 0, width - 14, height, juce::Justification::centredLeft, true);
    }
};

void benchListBox (int lineCount)
{
    // Declared before the list, which keeps a pointer to it, so that it is destroyed after the
    // list.
    LogRows rows;
    juce::ListBox list ({}, &rows);
    list.setBounds (0, 0, 700, 400);
    list.setRowHeight (14);
    // Without this, selecting the range below would leave just one row selected.
    list.setMultipleSelectionEnabled (true);

    auto start = nowMs();
    for (int i = 0; i < lineCount; ++i)
    {
        rows.texts.add ("/home/someone/Music/A long artist name/An even longer album name/track " + juce::String (i) + ".flac    not converted: the file is damaged or truncated");
        // Rows 0, 3, 6 and so on are red, which makes 33,334 of 100,000.
        rows.failed.push_back (i % 3 == 0);
    }
    // The list has to learn the new row count before it can scroll to the last row.
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (lineCount - 1);
    const auto appendMs = nowMs() - start;

    juce::Image image (juce::Image::ARGB, 700, 400, true);
    // Reuses one image and starts the clock once the graphics context exists, so unlike paintView
    // it times the drawing alone.
    const auto paintMs = [&list, &image]
    {
        juce::Graphics g (image);
        const auto paintStart = nowMs();
        list.paintEntireComponent (g, false);
        return nowMs() - paintStart;
    };

    const auto atEnd = paintMs();
    list.scrollToEnsureRowIsOnscreen (0);
    const auto atStart = paintMs();
    start = nowMs();
    list.setBounds (0, 0, 650, 400);
    const auto resized = nowMs() - start + paintMs();
    // Nothing changed since the paint before, which gives a baseline for the resize figure.
    const auto again = paintMs();
    start = nowMs();
    list.selectRangeOfRows (0, lineCount - 1);
    juce::StringArray selected;
    // Asks the list about each row in turn, so the cost of the selection lookups is part of the
    // copy time. The clipboard is not touched.
    for (int i = 0; i < lineCount; ++i)
        if (list.isRowSelected (i))
            selected.add (rows.texts[i]);
    const auto copied = selected.joinIntoString ("\n");
    const auto selectAndCopy = nowMs() - start + paintMs();
    std::printf ("ListBox, %d long lines: append %.1f ms; paint at the end %.1f ms, at the start %.1f ms, a resize and paint %.1f ms, again %.1f ms; select all and copy %.1f ms (%d characters)\n",
                 lineCount,
                 appendMs,
                 atEnd,
                 atStart,
                 resized,
                 again,
                 selectAndCopy,
                 copied.length());
}
} // namespace

int main (int argc, char** argv)
{
    const auto lines = argc > 1 ? std::atoi (argv[1]) : 100000;
    // Must come before any component is created, and outlives the look and feel declared after it.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    benchCodeEditor (lines);
    benchListBox (lines);
    // The default is a plain pointer to a local object, so it is cleared before that object goes
    // out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
