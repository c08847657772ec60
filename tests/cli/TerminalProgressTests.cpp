#include "ConsoleProcess.h"
#include "TemporaryFolder.h"
#include "TerminalColumns.h"
#include "ToneFile.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* eraseToEnd = "\x1b[K";

/** The lines a terminal shows after these bytes: a carriage return goes
    back to the start of the line, "erase to the end" cuts it where the
    cursor is, a line break starts the next; other text overwrites. */
juce::StringArray screenAfter (const std::string& bytes)
{
    std::vector<std::u32string> lines (1);
    size_t column = 0;
    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    for (auto pointer = text.getCharPointer(); ! pointer.isEmpty();)
    {
        const auto character = pointer.getAndAdvance();

        if (character == '\r')
            column = 0;
        else if (character == '\n')
        {
            lines.emplace_back();
            column = 0;
        }
        else if (character == 0x1b)
        {
            // Only "ESC [ K" is expected; anything else fails below.
            if (pointer.getAndAdvance() != '[' || pointer.getAndAdvance() != 'K')
                return { "unexpected escape sequence" };
            lines.back().resize (std::min (lines.back().size(), column));
        }
        else
        {
            if (lines.back().size() <= column)
                lines.back().resize (column + 1, U' ');
            lines.back()[column++] = (char32_t) character;
        }
    }

    juce::StringArray shown;
    for (const auto& line : lines)
        shown.add (juce::String (juce::CharPointer_UTF32 ((const juce::juce_wchar*) line.c_str())));
    shown.removeEmptyStrings (false);
    return shown;
}

/** Each time the progress line is drawn: the text between a carriage
    return and the erase after it. */
juce::StringArray drawnLines (const std::string& bytes)
{
    juce::StringArray drawn;
    for (size_t start = bytes.find ('\r'); start != std::string::npos; start = bytes.find ('\r', start + 1))
    {
        const auto end = bytes.find (eraseToEnd, start);
        if (end != std::string::npos && bytes.find_first_of ("\r\n", start + 1) >= end)
            drawn.add (juce::String::fromUTF8 (bytes.data() + start + 1, (int) (end - start - 1)));
    }
    return drawn;
}

/** Four short files, one with a name wider than the terminal. */
void makeInputs (const juce::File& folder)
{
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        writeTone (folder.getChildFile (name), 0.3);
    writeTone (folder.getChildFile (juce::String::fromUTF8 ("中文很長的名字一二三四五六七八九十.wav")), 0.3);
}
} // namespace

TEST (TerminalProgress, IsDrawnOverInPlaceWithinTheWidthAndEndsInTheSummary)
{
    constexpr int columns = 40;
    TemporaryFolder folder;
    makeInputs (folder.get());

    ConsoleProcess process (ConsoleProcess::OnTerminal { columns }, { "-j", "2", "-r", "22050", "." }, folder.get());
    ASSERT_EQ (process.wait(), 0) << process.getTerminalBytes();
    const auto bytes = process.getTerminalBytes();

    // Never erased first: the old line stays until the new one covers it.
    EXPECT_EQ (bytes.find (std::string ("\r") + eraseToEnd), std::string::npos) << bytes;
    EXPECT_EQ (bytes.find ("\n"), bytes.size() - 1) << "a line of its own: " << bytes;

    const auto drawn = drawnLines (bytes);
    ASSERT_GE (drawn.size(), 2) << bytes;

    for (const auto& line : drawn)
    {
        EXPECT_TRUE (line.isNotEmpty()) << bytes;
        EXPECT_LT (TerminalColumns::of (line), columns) << line;
    }

    // The wide name shows cut, never as a broken character.
    EXPECT_TRUE (drawn.joinIntoString ("\n").contains (juce::String::fromUTF8 ("中文很"))) << bytes;
    EXPECT_EQ (screenAfter (bytes), juce::StringArray ("sondrel-convert: all done (written: 4)"));

    // Standard output is a file: not a control code in it.
    EXPECT_FALSE (process.getOutput().containsAnyOf ("\r\x1b")) << process.getOutput();
    EXPECT_EQ (process.getOutputLines().size(), 4);
}

TEST (TerminalProgress, LinesOfTheLogOnTheSameTerminalLeaveNoProgressLineBehind)
{
    TemporaryFolder folder;
    makeInputs (folder.get());
    folder.get().getChildFile ("d.wav").replaceWithText ("no audio");

    ConsoleProcess process (ConsoleProcess::OnTerminal { 200, true }, { "-j", "2", "-r", "22050", "." }, folder.get());
    ASSERT_EQ (process.wait(), 1) << process.getTerminalBytes();
    const auto bytes = process.getTerminalBytes();

    EXPECT_EQ (bytes.find (std::string ("\r") + eraseToEnd), std::string::npos) << bytes;

    // What stays on the screen is the log, whole, and the summary.
    auto screen = screenAfter (bytes);
    ASSERT_EQ (screen.size(), 6) << bytes;
    EXPECT_EQ (screen[5], "sondrel-convert: done: 4 written, 1 not converted");
    screen.remove (5);

    for (const auto& line : screen)
    {
        EXPECT_TRUE (line.startsWith (folder.get().getFullPathName())) << line;
        EXPECT_FALSE (line.contains ("converting ")) << line;
    }
}

TEST (TerminalProgress, PipesAndFilesGetNoControlCodesAndQuietGetsNothing)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        bool onTerminal;
        const char* errors; // all of standard error (a terminal's lines as shown)
    };

    const Case cases[] = {
        { "a file", { "in.wav", "bad.wav" }, false, "sondrel-convert: done: 1 written, 1 not converted\n" },
        { "quiet, a file", { "-q", "in.wav", "bad.wav" }, false, "" },
        { "quiet, a terminal", { "--quiet", "in.wav" }, true, "" },
        { "a dry run says it all on its lines", { "--dry-run", "in.wav" }, false, "" },
        { "JSON on standard output, the summary still on standard error", { "--json", "in.wav" }, false, "sondrel-convert: all done (written: 1)\n" },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        writeTone (folder.get().getChildFile ("in.wav"), 0.2);
        folder.get().getChildFile ("bad.wav").replaceWithText ("no audio");

        if (c.onTerminal)
        {
            ConsoleProcess process (ConsoleProcess::OnTerminal {}, c.arguments, folder.get());
            process.wait();
            EXPECT_EQ (process.getTerminalBytes(), c.errors) << c.name;
        }
        else
        {
            ConsoleProcess process (c.arguments, {}, folder.get());
            process.wait();
            EXPECT_EQ (process.getErrors(), c.errors) << c.name;
        }
    }
}

TEST (TerminalProgress, NamesTheFileInFlightAndAStopSaysWhatWasDone)
{
    TemporaryFolder folder;
    writeTone (folder.get().getChildFile ("a.wav"), 0.2);
    writeTone (folder.get().getChildFile ("b.wav"), 0.5);
    TemporaryFolder listener;
    ASSERT_TRUE (listener.getChildFile ("hold").replaceWithText ("/b.wav"));
    const auto marker = listener.getChildFile ("held");

    // b.wav waits mid-file for the signal, a.wav ends meanwhile.
    juce::StringPairArray environment;
    environment.set ("SONDREL_TEST_LISTENER", listener.get().getFullPathName());
    ConsoleProcess process (ConsoleProcess::OnTerminal {}, { "-j", "2", "a.wav", "b.wav" }, folder.get(), environment);

    const auto lastDrawn = [&process]
    {
        const auto drawn = drawnLines (process.getTerminalBytes());
        return drawn.isEmpty() ? juce::String() : drawn[drawn.size() - 1];
    };

    for (int waited = 0; (! marker.exists() || ! lastDrawn().startsWith ("converting 1 / 2") || ! lastDrawn().endsWith (": b.wav")) && waited < 60000; waited += 5)
        juce::Thread::sleep (5);

    // Once a.wav is done, only b.wav is in flight.
    EXPECT_TRUE (lastDrawn().startsWith ("converting 1 / 2")) << process.getTerminalBytes();
    EXPECT_TRUE (lastDrawn().endsWith (": b.wav")) << process.getTerminalBytes();

    process.signal (SIGINT);
    EXPECT_EQ (process.wait(), 130);
    EXPECT_EQ (screenAfter (process.getTerminalBytes()), juce::StringArray ("sondrel-convert: stopped (written: 1, not converted: 1)"));
}
