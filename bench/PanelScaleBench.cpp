// How the panel copes with big batches, without a display:
//  - dropping a folder of 10,000 audio files onto the input list;
//  - a batch of 10,000 log lines arriving while the refresh timer ticks:
//    the slowest tick, and the memory the process holds afterwards.
//  - a real batch of 100,000 entries that all fail at once (missing files),
//    Start to the done text with a tick every 100 ms: the time, the slowest
//    tick and the memory.
//  - the log view alone with 100,000 long lines that fail, most shortened
//    to fit a narrow view: appending them, and painting at the end, at the
//    start, a resize with its paint (every line in view measured anew) and again.
//  - editing an input list of 100,000 paths: each key (select-all, copy,
//    delete, typing at the end and in the middle, undo, page-down, a wheel
//    scroll) with the paint of the list that follows it, in ms per key.
//   PanelScaleBench [files=10000] [entries=100000]
//   PanelScaleBench input-list [lines=100000]
#include "HID_Write_Thread.h"
#include "MainContentComponent.h"
#include "PanelWidgets.h"
#include "RunState.h"

#include <sys/resource.h>

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

long peakRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
void paintEditor (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

/** Times one key (or other step) on the panel's input list and the paint of
    the list's area after it. */
template <typename Step>
void timeKey (juce::Component& editor, const char* name, Step&& step)
{
    const auto start = nowMs();
    step();
    paintEditor (editor);
    std::printf ("  %-34s %9.1f ms per key\n", name, nowMs() - start);
    std::fflush (stdout);
}

void benchInputList (int lineCount)
{
    MainContentComponent panel;
    auto& editor = *ui (panel).inputFilesEditor;
    const auto command = juce::ModifierKeys::commandModifier;

    juce::StringArray paths;
    for (int i = 0; i < lineCount; ++i)
        paths.add ("/home/someone/Music/Some Artist/album " + juce::String (i / 100).paddedLeft ('0', 4) + "/track "
                   + juce::String (i).paddedLeft ('0', 6) + ".flac");
    const auto text = paths.joinIntoString ("\n");

    auto start = nowMs();
    editor.setText (text, false);
    paintEditor (editor);
    std::printf ("input list of %d lines, %d characters: set and painted in %.1f ms\n", lineCount, editor.getTotalNumChars(), nowMs() - start);
    std::fflush (stdout);

    timeKey (editor, "select all (Ctrl+A)", [&]
             { editor.keyPressed (juce::KeyPress ('a', command, 0)); });
    timeKey (editor, "copy (Ctrl+C)", [&]
             { editor.keyPressed (juce::KeyPress ('c', command, 0)); });
    timeKey (editor, "delete the selection (Delete)", [&]
             { editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); });
    timeKey (editor, "undo (Ctrl+Z)", [&]
             { editor.keyPressed (juce::KeyPress ('z', command, 0)); });
    const auto restored = editor.getTotalNumChars() == text.length();
    timeKey (editor, "go to the end (Ctrl+End)", [&]
             { editor.keyPressed (juce::KeyPress (juce::KeyPress::endKey, command, 0)); });
    timeKey (editor, "type a character at the end", [&]
             { editor.keyPressed (juce::KeyPress ('x', {}, 'x')); });
    editor.setCaretPosition (editor.getTotalNumChars() / 2);
    paintEditor (editor);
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
                 wheel.deltaY = -0.5f;
                 editor.mouseWheelMove (event, wheel); });

    std::printf ("  undo gave the whole text back: %s; now %d characters; peak RSS %ld kB\n", restored ? "yes" : "NO", editor.getTotalNumChars(), peakRssKb());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && juce::String (argv[1]) == "input-list")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::LookAndFeel_V4 lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        benchInputList (argc > 2 ? std::atoi (argv[2]) : 100000);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        return 0;
    }

    const auto count = argc > 1 ? std::atoi (argv[1]) : 10000;
    const auto entries = argc > 2 ? std::atoi (argv[2]) : 100000;

    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    {
        MainContentComponent panel;
        panel.timerCallback (MainContentComponent::refreshTimerId);

        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sondrel-bench-", "", false);
        for (int i = 0; i < count; ++i)
            folder.getChildFile ("album" + juce::String (i / 100)).getChildFile ("track " + juce::String (i) + (i % 2 ? ".WAV" : ".flac")).create();

        auto start = nowMs();
        panel.filesDropped ({ folder.getFullPathName() }, 0, 0);
        const auto dropMs = nowMs() - start;
        const auto lines = juce::StringArray::fromLines (ui (panel).inputFilesEditor->getText().trim()).size();
        std::printf ("drop of a folder with %d files: %.1f ms, %d lines listed\n", count, dropMs, lines);
        folder.deleteRecursively();

        // The worker posts lines as fast as it finishes entries; a tick
        // every 100 ms takes whatever arrived since the last one.
        panel.getSession().getReports().setRunState (Converting);
        double slowestTick = 0, totalTicks = 0;
        int ticks = 0;
        const int linesPerTick = 100;

        for (int i = 0; i < count; ++i)
        {
            panel.getSession().getReports().appendLog ("/home/someone/Music/album" + juce::String (i / 100) + "/track " + juce::String (i)
                                                           + ".flac    =>    /home/someone/Music/album" + juce::String (i / 100) + "/track " + juce::String (i) + "_44100_16_1.wav",
                                                       LogLine::Kind::written);
            panel.getSession().getReports().setProgress (i, count, 0.5);

            if (i % linesPerTick == linesPerTick - 1 || i == count - 1)
            {
                start = nowMs();
                panel.timerCallback (MainContentComponent::refreshTimerId);
                const auto tick = nowMs() - start;
                slowestTick = std::max (slowestTick, tick);
                totalTicks += tick;
                ++ticks;
            }
        }

        panel.getSession().getReports().setRunState (Finished);
        start = nowMs();
        panel.timerCallback (MainContentComponent::refreshTimerId);
        slowestTick = std::max (slowestTick, nowMs() - start);

        std::printf ("log of %d lines in %d ticks: slowest tick %.1f ms, mean %.2f ms\n", count, ticks, slowestTick, totalTicks / ticks);
        std::printf ("log text: %d characters; peak RSS %ld kB\n", ui (panel).outputLogEditor->getTotalNumChars(), peakRssKb());
    }

    {
        MainContentComponent panel;
        panel.timerCallback (MainContentComponent::refreshTimerId);

        juce::StringArray paths;
        for (int i = 0; i < entries; ++i)
            paths.add ("/nowhere/album" + juce::String (i / 100) + "/track " + juce::String (i) + ".flac");
        ui (panel).inputFilesEditor->setText (paths.joinIntoString ("\n"), false);

        const auto start = nowMs();
        panel.buttonClicked (ui (panel).startButton.get());
        double slowestTick = 0;
        int ticks = 0, slowTicks = 0;

        while (nowMs() - start < 120000.0)
        {
            juce::Thread::sleep (juce::jmax (1, (int) (start + 100.0 * (ticks + 1) - nowMs())));
            const auto tickStart = nowMs();
            panel.timerCallback (MainContentComponent::refreshTimerId);
            slowestTick = std::max (slowestTick, nowMs() - tickStart);
            slowTicks += nowMs() - tickStart > 50.0 ? 1 : 0;
            ++ticks;

            if (! writeThread.isThreadRunning() && ui (panel).startButton->getButtonText() == "Start")
                break;
        }

        const auto lines = ui (panel).outputLogEditor->getTotalNumChars() > 0 ? juce::StringArray::fromLines (ui (panel).outputLogEditor->getText()).size() : 0;
        std::printf ("batch of %d missing entries: %.2f s from Start to the done text, %d ticks, slowest %.1f ms, %d above 50 ms, %d log lines shown; peak RSS %ld kB\n",
                     entries,
                     (nowMs() - start) / 1000.0,
                     ticks,
                     slowestTick,
                     slowTicks,
                     lines,
                     peakRssKb());
    }

    {
        LogView view;
        view.setBounds (0, 0, 700, 400);

        juce::StringArray texts;
        std::vector<LogView::Mark> marks;
        for (int i = 0; i < entries; ++i)
        {
            texts.add ("/home/someone/Music/A long artist name/An even longer album name/track " + juce::String (i) + ".flac    not converted: the file is damaged or truncated");
            marks.push_back (i % 3 == 0 ? LogView::Mark::failed : LogView::Mark::plain);
        }

        auto start = nowMs();
        view.appendLines (texts, marks);
        const auto appendMs = nowMs() - start;

        juce::Image image (juce::Image::ARGB, 700, 400, true);
        const auto paintMs = [&view, &image]
        {
            juce::Graphics g (image);
            const auto paintStart = nowMs();
            view.paintEntireComponent (g, false);
            return nowMs() - paintStart;
        };

        const auto atEnd = paintMs();
        view.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
        const auto atStart = paintMs();
        start = nowMs();
        view.setBounds (0, 0, 650, 400);
        const auto resized = nowMs() - start + paintMs();
        const auto again = paintMs();
        std::printf ("log view, %d long lines: append %.1f ms; paint at the end %.1f ms, at the start %.1f ms, a resize and paint %.1f ms, again %.1f ms\n",
                     entries,
                     appendMs,
                     atEnd,
                     atStart,
                     resized,
                     again);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
