#include "LogView.h"
#include "PanelTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray numberedLines (int count)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add ("/music/take " + juce::String (i) + ".flac    =>    /music/take " + juce::String (i) + "_44100_16_1.wav");
    return lines;
}

/** The line a click at height y selects. */
int lineClickedAt (LogView& view, float y)
{
    // The event is handed to mouseDown with no modifier keys, so it is a plain click that replaces
    // the selection; callers that care about the selection must expect that.
    const juce::Point<float> at (10.0f, y);
    view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, juce::Time(), at, juce::Time(), 1, false));
    return view.getSelectedLines().getStart();
}
} // namespace

TEST (LogView, TextIsKeptAsAppendedWithItsLineBreaks)
{
    struct Case
    {
        std::vector<const char*> appends;
        const char* text;
        // One more than the number of line breaks: empty text is one line, and "one and more\n" is
        // two, the second of them empty.
        int lines;
    };

    const Case cases[] = {
        { {}, "", 1 },
        { { "\nfirst", "\nsecond" }, "\nfirst\nsecond", 3 },
        { { "one", " and more", "\n" }, "one and more\n", 2 },
        { { "\n\nall done!\nYou can check" }, "\n\nall done!\nYou can check", 4 },
        { { "\xe6\x97\xa5\xe6\x9c\xac\n\xc3\xa9t\xc3\xa9" }, "\xe6\x97\xa5\xe6\x9c\xac\n\xc3\xa9t\xc3\xa9", 2 },
    };

    for (const auto& c : cases)
    {
        LogView view;
        for (const auto* text : c.appends)
            view.appendText (juce::String::fromUTF8 (text));

        const auto expected = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (view.getText(), expected);
        EXPECT_EQ (view.getNumLines(), c.lines) << expected;
        // Characters are counted, not bytes, and line breaks count too: the last row has 2 + 1 + 3
        // = 6 characters in 12 bytes of UTF-8.
        EXPECT_EQ (view.getTotalNumChars(), expected.length()) << expected;
    }

    LogView view;
    view.appendText ("old\nlines");
    view.clear();
    EXPECT_EQ (view.getText(), "");
    view.setText ("\nnew");
    EXPECT_EQ (view.getText(), "\nnew");
}

TEST (LogView, FollowsTheEndUnlessScrolledBack)
{
    LogView view;
    // 200 pixels hold about 14 rows of 14 pixels, so a click halfway down lands within the last 20
    // lines when the end is in view.
    view.setBounds (0, 0, 400, 200);
    const auto lines = numberedLines (100000);
    view.appendText ("\n" + lines.joinIntoString ("\n"));
    EXPECT_EQ (view.getNumLines(), 100001);

    // The end is in view.
    EXPECT_GT (lineClickedAt (view, 100.0f), 100000 - 20);

    // Home scrolls back; appending then leaves the view where the user is.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    view.appendText ("\nmore");
    EXPECT_EQ (lineClickedAt (view, 5.0f), 0);

    // End goes back to the end, and new lines are followed again.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    view.appendText ("\nlast\nand last");
    EXPECT_GT (lineClickedAt (view, 100.0f), view.getNumLines() - 20);
}

TEST (LogView, SelectionCoversWholeLinesAndExtends)
{
    LogView view;
    view.setBounds (0, 0, 400, 200);
    view.appendText (numberedLines (5).joinIntoString ("\n"));

    // A range from -1 to -1 stands for no selection.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (-1, -1));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    // Both ends are lines that are selected, so five lines give 0 to 4 rather than the usual
    // half-open 0 to 5.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (0, 4));

    // Shift+Down from a single line extends it; Down alone moves it.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    // Up starts from the last line of the full selection: 4 goes to 3, and the selection collapses
    // to that one line.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (3, 3));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (2, 3));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // Down counts from the end that Shift+Up had moved, so 2 becomes 3. Counting from the fixed
    // end, 3, would give 4.
    EXPECT_EQ (view.getSelectedLines(), juce::Range<int> (3, 3));
}

namespace
{
using Mark = LogView::Mark;

const juce::String longFolder = "/home/someone/Music/A rather long artist name/An even longer album name, remastered/CD 1";

/** Red-ish pixels in one text row of the view, left of or right of x. */
int redPixels (const juce::Image& image, int top, int height, int fromX, int toX)
{
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = fromX; x < toX; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // A pixel counts when red is strong and both green and blue are weak, which leaves out
            // black, white and grey pixels, whose three channels are equal.
            count += (c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 110) ? 1 : 0;
        }
    return count;
}

// The bar's own visible flag is read, which needs no window on screen. A view without a horizontal
// bar among its direct children counts as not showing one.
bool horizontalBarShown (LogView& view)
{
    for (auto* child : view.getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && ! bar->isVertical())
            return bar->isVisible();
    return false;
}
} // namespace

TEST (LogView, FailedLinesAreRedWithAMarkAndWrittenOnesAreNot)
{
    // Declared before the view so that it outlives it: a component does not own its look and feel.
    juce::LookAndFeel_V4 lookAndFeel;
    LogView view;
    view.setLookAndFeel (&lookAndFeel);
    // Four rows end at 1 + 4 * 14 = 57 pixels, well inside 120, so nothing scrolls and line
    // numbers map straight to rows.
    view.setBounds (0, 0, 500, 120);
    view.appendLines ({ "/music/a.flac    not converted: cannot read the file",
                        "/music/b.flac    =>    /music/b_44100_16_2.wav",
                        "/music/c.flac    =>    /music/c_44100_16_2.wav    exists not convert" },
                      { Mark::failed, Mark::written, Mark::unchanged });
    ASSERT_EQ (view.getNumLines(), 4);
    EXPECT_EQ (view.getMark (1), Mark::failed);
    EXPECT_EQ (view.getMark (0), Mark::plain);

    const auto paint = [&view]
    {
        // Each call paints into a new, cleared image, so red from an earlier pass cannot be
        // counted again.
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        return image;
    };

    // The rows of lines 1 to 3 (14-pixel lines below a 1-pixel border); the
    // gutter is the first dozen pixels.
    const auto rowTop = [] (int line)
    { return 1 + 14 * line; };
    constexpr int gutterEnd = 15;

    auto image = paint();
    // The counts are loose lower bounds, since the exact number of red pixels depends on how the
    // font is rendered.
    EXPECT_GT (redPixels (image, rowTop (1), 14, gutterEnd, 400), 40);
    EXPECT_GT (redPixels (image, rowTop (1), 14, 0, gutterEnd), 5);
    for (const auto line : { 2, 3 })
        EXPECT_EQ (redPixels (image, rowTop (line), 14, 0, 500), 0) << line;

    // Selected, the failed line's text takes the selection's colour, and
    // its mark stays.
    view.selectAll();
    image = paint();
    EXPECT_EQ (redPixels (image, rowTop (1), 14, gutterEnd, 400), 0);
    EXPECT_GT (redPixels (image, rowTop (1), 14, 0, gutterEnd), 5);

    // The mark is never part of the text.
    juce::String copied;
    // Replacing copyToClipboard catches the text in a variable and leaves the system clipboard
    // alone.
    view.copyToClipboard = [&copied] (const juce::String& text)
    { copied = text; };
    view.copySelection();
    EXPECT_EQ (copied, view.getText());
    EXPECT_TRUE (copied.startsWith ("\n/music/a.flac    not converted"));
    view.setLookAndFeel (nullptr);
}

TEST (LogView, LongLinesShortenTheirPathsAndKeepTheReason)
{
    struct Case
    {
        const char* name;
        juce::String line;
        juce::String keptEnd; ///< what the drawn line must end with
        int width;
        bool shortened;
    };

    const auto input = longFolder + "/01 The first track.flac";
    const auto output = longFolder + "/01 The first track_44100_16_2.wav";
    // Paths are shortened when that makes room for the rest, so the reason, or the end of the
    // output's name, survives. At width 120 the reason alone does not fit, and the plain sentence
    // has neither an arrow nor a reason to split at; both are then returned unchanged, to be
    // clipped when drawn.
    const Case cases[] = {
        { "failed, no arrow", input + "    not converted: the file is damaged or truncated", "    not converted: the file is damaged or truncated", 420, true },
        { "exists, two paths and a reason", input + "    =>    " + output + "    exists not convert", "    exists not convert", 420, true },
        { "written, two paths", input + "    =>    " + output, "16_2.wav", 420, true },
        { "fits as it is", "/music/a.flac    =>    /music/a_44100_16_2.wav", "_44100_16_2.wav", 420, false },
        { "even the reason is too wide: clipped whole", input + "    not converted: the file is damaged or truncated", "truncated", 120, false },
        { "no parts to shorten", "You can check then output files and close this application, " + longFolder, longFolder, 200, false },
    };

    // This has to measure as the view's own font does, or the width check below compares two
    // different measures.
    const juce::Font font (14.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LogView view;
        view.setBounds (0, 0, 300, 200);
        view.appendLines ({ c.line }, { Mark::failed });

        // The width is an argument, so the rows can try 120, 200 and 420 while the view keeps its
        // bounds.
        const auto drawn = view.getDrawnText (1, (float) c.width);
        EXPECT_TRUE (drawn.endsWith (c.keptEnd)) << drawn;

        if (c.shortened)
        {
            EXPECT_LE (font.getStringWidthFloat (drawn), (float) c.width);
            EXPECT_TRUE (drawn.startsWith ("/home/")) << drawn;
            EXPECT_TRUE (drawn.contains (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")))) << drawn;
            // The arrow must be there exactly when the full line has one, so shortening works on
            // the paths on either side and does not cut across it.
            EXPECT_EQ (drawn.contains ("    =>    "), c.line.contains ("    =>    "));
        }
        else
        {
            EXPECT_EQ (drawn, c.line);
        }

        // Copy and the text are whole.
        juce::String copied;
        view.copyToClipboard = [&copied] (const juce::String& text)
        { copied = text; };
        view.selectAll();
        view.copySelection();
        EXPECT_EQ (copied, "\n" + c.line);
    }
}

TEST (LogView, HorizontalBarCoversOnlyWhatIsDrawn)
{
    // Wider than the view as a whole, yet its path can be shortened until the line fits, so it
    // asks for no bar.
    const auto failed = longFolder + "/track.flac    not converted: cannot read the file";

    LogView view;
    view.setBounds (0, 0, 400, 200);
    view.appendLines ({ failed, failed }, { Mark::failed, Mark::failed });
    EXPECT_FALSE (horizontalBarShown (view));

    // A line with nothing to shorten needs the bar, once it is in view at
    // the end, below many lines that need none.
    view.appendLines (numberedLines (200), {});
    EXPECT_FALSE (horizontalBarShown (view));
    // The leading "x" keeps the line from starting as a path, and it has no arrow or reason, so it
    // is drawn whole and runs past the 400 pixels.
    view.appendLines ({ "x" + longFolder + longFolder }, {});
    EXPECT_TRUE (horizontalBarShown (view));

    // Scrolled back to the top, it is out of view and so is the bar (the
    // resize measures at once; a scroll does on its asynchronous notice).
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    // The width goes from 400 to 401 because setting unchanged bounds would not call resized().
    view.setBounds (0, 0, 401, 200);
    EXPECT_FALSE (horizontalBarShown (view));
}

TEST (LogView, SaveWritesTheWholeLogOrSaysWhyNot)
{
    TemporaryFolder folder;
    LogView view;
    view.appendText (juce::String::fromUTF8 ("\n/\xe9\x9f\xb3\xe4\xb9\x90/a.flac    =>    /\xe9\x9f\xb3\xe4\xb9\x90/a_44100_16_2.wav"));
    view.appendLines ({ "/music/b.flac    not converted: cannot read the file" }, { Mark::failed });

    juce::StringArray said;
    view.onStatus = [&said] (const juce::String& text)
    { said.add (text); };

    const auto file = folder.getChildFile ("sondrel-log.txt");
    ASSERT_TRUE (file.replaceWithText ("an older log"));
    EXPECT_TRUE (view.saveTo (file));
    EXPECT_EQ (file.loadFileAsString(), view.getText());
    // A save that works sends no status message; onStatus is for the failure below.
    EXPECT_TRUE (said.isEmpty());

    const auto missing = folder.getChildFile ("gone").getChildFile ("log.txt");
    EXPECT_FALSE (view.saveTo (missing));
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains (missing.getParentDirectory().getFullPathName())) << said[0];
    EXPECT_EQ (folder.listNames(), juce::StringArray { "sondrel-log.txt" });
}

TEST_F (PanelTest, TheLogMarksEachLineByTheKindTheWorkerSends)
{
    const std::pair<const char*, LogLine::Kind> sent[] = {
        { "/m/a.flac    =>    /m/a_44100_16_2.wav", LogLine::Kind::written },
        { "/m/b.flac    =>    /m/b_44100_16_2.wav    exists not convert", LogLine::Kind::unchanged },
        { "/m/c.flac    not converted: cannot read the file", LogLine::Kind::failed },
        { "written: 1, already there: 1, not converted: 1", LogLine::Kind::summary },
    };
    for (const auto& [line, kind] : sent)
        panel->getSession().getReports().appendLog (line, kind);
    // The message loop does not run here, so no timer fires by itself; tick() does the refresh
    // that carries the reported lines into the view.
    tick();

    auto& log = *ui (*panel).outputLogEditor;
    ASSERT_EQ (log.getNumLines(), 5);
    EXPECT_EQ (log.getMark (1), LogView::Mark::written);
    EXPECT_EQ (log.getMark (2), LogView::Mark::unchanged);
    EXPECT_EQ (log.getMark (3), LogView::Mark::failed);
    // A summary has no mark of its own and shows as a plain line.
    EXPECT_EQ (log.getMark (4), LogView::Mark::plain);
    EXPECT_TRUE (log.getText().endsWith ("\n/m/c.flac    not converted: cannot read the file\nwritten: 1, already there: 1, not converted: 1"));
}
