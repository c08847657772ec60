#include "MainWindow.h"

#include <gtest/gtest.h>

// Where a window of remembered bounds opens: on a screen that is there, at
// least at the minimum size.
TEST (StartUp, RememberedBoundsArePlacedOnAScreen)
{
    using R = juce::Rectangle<int>;
    const R left (0, 0, 1920, 1050); // a panel below
    const R right (1920, 0, 1280, 1024);
    const juce::Array<R> twoScreens { left, right };
    const juce::Array<R> oneScreen { left };

    struct Case
    {
        const char* name;
        R remembered;
        juce::Array<R> screens;
        std::optional<R> expected;
    };

    const Case cases[] = {
        { "where it was", R (100, 80, 900, 700), twoScreens, R (100, 80, 900, 700) },
        { "on the second screen", R (2000, 100, 900, 700), twoScreens, R (2000, 100, 900, 700) },
        { "below the minimum", R (100, 80, 300, 100), twoScreens, R (100, 80, 776, 357) },
        { "across the edge, on the screen it overlaps most", R (1800, 100, 900, 700), twoScreens, R (1920, 100, 900, 700) },
        { "partly off the bottom right", R (1500, 900, 900, 700), oneScreen, R (1020, 350, 900, 700) },
        { "above and left of the screen", R (-300, -200, 900, 700), oneScreen, R (0, 0, 900, 700) },
        { "larger than the screen", R (0, 0, 3000, 2000), oneScreen, R (0, 0, 1920, 1050) },
        { "on a screen since removed", R (2000, 100, 900, 700), oneScreen, std::nullopt },
        { "far away", R (-100000, 50000, 900, 700), twoScreens, std::nullopt },
        { "no screens", R (100, 80, 900, 700), {}, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto placed = TamblinApplication::MainWindow::placeOnScreen (c.remembered, c.screens, 776, 357);
        ASSERT_EQ (placed.has_value(), c.expected.has_value());
        if (placed)
            EXPECT_EQ (placed->toString(), c.expected->toString());
    }

    // A screen smaller than the minimum: the minimum wins, the corner stays on it.
    const auto tiny = TamblinApplication::MainWindow::placeOnScreen (R (10, 10, 900, 700), { R (0, 0, 640, 300) }, 776, 357);
    ASSERT_TRUE (tiny.has_value());
    EXPECT_EQ (tiny->toString(), R (0, 0, 776, 357).toString());
}

// Paths of this system's form: Linux's.
#if ! JUCE_WINDOWS
TEST (StartUp, CommandLinePathsAsAFileManagerGivesThem)
{
    const juce::File working ("/home/user/music");

    struct Case
    {
        juce::StringArray arguments;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { {}, {} },
        { { "/data/a.flac", "/data/Some Album" }, { "/data/a.flac", "/data/Some Album" } },
        { { "b.mp3", "sub/c.ogg", "../d.wav", "./e.wav" },
          { "/home/user/music/b.mp3", "/home/user/music/sub/c.ogg", "/home/user/d.wav", "/home/user/music/e.wav" } },
        // From a desktop entry's %U or a drop onto the launcher.
        { { "file:///data/with%20space/%E5%B8%83.wav", "file://localhost/data/x.flac" },
          { "/data/with space/" + juce::String::fromUTF8 ("\xe5\xb8\x83") + ".wav", "/data/x.flac" } },
        // A name that is no text stays the URI of its bytes (as main gives it).
        { { "file:///data/Voil%E0.flac", "file:///data/d%F0" }, { "file:///data/Voil%E0.flac", "file:///data/d%F0" } },
        // Options are not files; a quote is part of a name, as the shell left it.
        { { "--some-option", "-x", "", "\"q\".wav" }, { "/home/user/music/\"q\".wav" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TamblinApplication::pathsFromCommandLine (c.arguments, working), c.expected) << c.arguments.joinIntoString (" | ");
}
#endif
