/*
 * Runs two tables of literal cases through DialogProgram, so no dialog has to open. The first
 * hands parseAnswer an exit code and the printed text and compares the kind and paths it gives
 * back. The second asks isKdeDesktop about desktop strings.
 */
#include "DialogProgram.h"

#include <gtest/gtest.h>

// zenity and kdialog are for Linux; on Windows no dialog program is run.
#if ! JUCE_WINDOWS
namespace
{
using Kind = DialogProgram::Answer::Kind;
} // namespace

TEST (DialogProgram, AnswersAreReadByExitCodeAndLine)
{
    struct Case
    {
        const char* name;
        int exitCode;
        std::string output;
        Kind kind;
        juce::StringArray paths;
    };

    // Exit code 0 gives chosen only if a line starting with a slash is left, otherwise cancelled;
    // 1 is cancelled even with a path printed; 255 and -1 are failed. In the URI case byte E0
    // becomes %E0, the space %20 and the percent sign itself %25. The space after \xe0 and the
    // slash after \xf0 also end those hex escapes.
    const Case cases[] = {
        { "one file", 0, "/music/a.wav\n", Kind::chosen, { "/music/a.wav" } },
        { "several, with spaces", 0, "/my music/a b.wav\n/my music/ c .FLAC\n", Kind::chosen, { "/my music/a b.wav", "/my music/ c .FLAC" } },
        { "no final line break", 0, "/music/a.wav\n/music/b.wav", Kind::chosen, { "/music/a.wav", "/music/b.wav" } },
        { "not ASCII", 0, "/音乐/歌.flac\n", Kind::chosen, { juce::String (juce::CharPointer_UTF8 ("/音乐/歌.flac")) } },
        { "a stray message is no path", 0, "Gtk-Message: mapped\n/music/a.wav\n", Kind::chosen, { "/music/a.wav" } },
        { "a name that is no UTF-8, as the URI of its bytes", 0, "/music/Voil\xe0 %.wav\n/d\xf0/x.wav\n", Kind::chosen, { "file:///music/Voil%E0%20%25.wav", "file:///d%F0/x.wav" } },
        { "a stray message that is no UTF-8 is no path either", 0, "Gtk-Message: \xe9\n", Kind::cancelled, {} },
        { "cancelled", 1, "", Kind::cancelled, {} },
        { "cancelled, whatever it printed", 1, "/music/a.wav\n", Kind::cancelled, {} },
        { "nothing chosen", 0, "\n", Kind::cancelled, {} },
        { "dialog failed", 255, "", Kind::failed, {} },
        { "ended by a signal", -1, "", Kind::failed, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto answer = DialogProgram::parseAnswer (c.exitCode, c.output);
        EXPECT_EQ (answer.kind, c.kind);
        EXPECT_EQ (answer.paths, c.paths);
    }
}

TEST (DialogProgram, KdialogComesFirstOnlyOnAKdeDesktop)
{
    // KDE counts in either case and as one entry of a colon-separated list, even beside an empty
    // entry.
    const std::pair<const char*, bool> desktops[] = {
        { "KDE", true },
        { "kde", true },
        { "ubuntu:KDE", true },
        { "KDE:", true },
        { "GNOME", false },
        { "ubuntu:GNOME", false },
        { "XFCE", false },
        { "", false },
    };

    for (const auto& [desktop, kde] : desktops)
        EXPECT_EQ (DialogProgram::Programs::isKdeDesktop (desktop), kde) << desktop;
}
#endif
