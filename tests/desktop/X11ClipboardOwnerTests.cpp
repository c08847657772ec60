/*
 * Offers texts through X11ClipboardOwner and reads them back as other X clients would: through
 * X11SelectionReader, through xclip, and through a bare requestor that can walk away in the middle
 * of a transfer. Apart from the xclip and no-display tests, each works on a selection name of its
 * own, so it neither meets nor disturbs the desktop's clipboard. The owner answers while the
 * test's thread is busy or blocked, so changes that it learns of from the X server are polled for
 * with becomes, whereas the result of take is checked at once.
 */
#include "FakeSelectionOwner.h"
#include "SelectionRequestor.h"
#include "X11ClipboardOwner.h"
#include "X11SelectionReader.h"

#include <gtest/gtest.h>
#include <thread>

#if JUCE_LINUX || JUCE_BSD

namespace
{
using Outcome = X11SelectionReader::Outcome;

/** A log of `lines` lines, some of them not Latin-1: about 77 bytes a line. */
juce::String logOf (int lines)
{
    // Built as bytes: a juce::String grows by exact reallocations.
    std::string text;
    text.reserve ((size_t) lines * 80);
    for (int i = 0; i < lines; ++i)
        text += "/home/someone/Music/" + std::string (i % 7 == 0 ? "\xe4\xb8\x93\xe8\xbe\x91" : "Album") + " " + std::to_string (i)
                + "/track.flac    =>    /home/someone/Music/track " + std::to_string (i) + "_44100_16_2.wav\n";
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

class X11ClipboardOwnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so the tests need no check of
        // their own.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test.sh provides one)";
    }

    /** Read as this program's paste reads: JUCE's window is another
        client's than our owner's. */
    static X11SelectionReader::Result readBack (const juce::String& selection)
    {
        // Made on the first call and then kept. Two threads may get here at once; C++ lets one
        // initialise a static local while the other waits. Its own unique selection name keeps it
        // away from the one being read.
        static FakeSelectionOwner juceWindowStandIn (FakeSelectionOwner::uniqueSelectionName(), {});
        X11SelectionReader::Options options;
        options.selections = { selection };
        // The reader doesn't ask an owner that is the same client as this window, it reports
        // ownedHere; a window of a separate client lets the read go through.
        options.windowOfThisProgram = juceWindowStandIn.getWindow();
        return X11SelectionReader::read (options);
    }

    static X11ClipboardOwner::Options optionsFor (const juce::String& selection, int timeoutMs = 5000)
    {
        X11ClipboardOwner::Options options;
        options.selection = selection;
        options.requestorTimeoutMs = timeoutMs;
        return options;
    }

    template <typename Condition>
    static bool becomes (Condition condition)
    {
        // Waits up to 200 times 10 ms, about two seconds. The condition is tried once more at the
        // end, so a change during the last sleep still counts.
        for (int i = 0; i < 200 && ! condition(); ++i)
            juce::Thread::sleep (10);
        return condition();
    }
};
} // namespace

TEST_F (X11ClipboardOwnerTest, ThisProgramsPasteReadsLargeTextsWholeSeveralAtOnce)
{
    for (const auto lines : { 20000, 110000 })
    {
        const auto text = logOf (lines);
        SCOPED_TRACE (juce::String (text.getNumBytesAsUTF8()) + " bytes");
        // Guards the test itself: if logOf came to give shorter texts, the large transfers would
        // no longer be tested.
        ASSERT_GT (text.getNumBytesAsUTF8(), lines == 20000 ? 1500000u : 8000000u);

        const auto selection = FakeSelectionOwner::uniqueSelectionName();
        X11ClipboardOwner owner (optionsFor (selection));
        ASSERT_TRUE (owner.take (text));
        EXPECT_TRUE (owner.isOwning());

        X11SelectionReader::Result first, second;
        // The thread writes only `second` and this one only `first`; neither is looked at until
        // the join below.
        std::thread other ([&]
                           { second = readBack (selection); });
        first = readBack (selection);
        other.join();

        for (const auto* result : { &first, &second })
        {
            ASSERT_EQ (result->outcome, Outcome::text);
            // A plain comparison, because EXPECT_EQ would print both texts, megabytes of them, on
            // a failure.
            EXPECT_TRUE (result->text.joined() == text);
        }
    }
}

TEST_F (X11ClipboardOwnerTest, OtherProgramsReadTheClipboardWhole)
{
    if (! juce::File ("/usr/bin/xclip").existsAsFile())
        GTEST_SKIP() << "needs xclip (scripts/setup.sh installs it)";

    // Default options, as xclip can only be pointed at the real clipboard. Whatever the display's
    // clipboard held is replaced when this runs.
    X11ClipboardOwner owner;
    for (const auto lines : { 20000, 110000 })
    {
        const auto text = logOf (lines);
        ASSERT_TRUE (owner.take (text));

        juce::ChildProcess xclip;
        ASSERT_TRUE (xclip.start (juce::StringArray { "/usr/bin/xclip", "-o", "-selection", "clipboard" }));
        // Blocks this thread until xclip closes its output, so the owner has to serve the whole
        // transfer without any help from here.
        const auto output = xclip.readAllProcessOutput();
        EXPECT_EQ (xclip.getExitCode(), 0u);
        EXPECT_TRUE (output == text) << output.getNumBytesAsUTF8() << " bytes of " << text.getNumBytesAsUTF8();
    }
}

TEST_F (X11ClipboardOwnerTest, TargetsAndEncodingsFollowTheText)
{
    struct Case
    {
        const char* text;
        bool latin1;
    };

    const Case cases[] = {
        { "/music/caf\xc3\xa9.wav", true },
        { "/music/\xe4\xb8\x93\xe8\xbe\x91.wav", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto selection = FakeSelectionOwner::uniqueSelectionName();
        X11ClipboardOwner owner (optionsFor (selection));
        ASSERT_TRUE (owner.take (juce::String::fromUTF8 (c.text)));

        auto targets = SelectionRequestor::targetsOf (selection);
        for (const auto* name : { "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT" })
            EXPECT_TRUE (targets.contains (name)) << name;
        // STRING means Latin-1 in X, so it may be offered only when every character fits: é does,
        // the Chinese characters don't.
        EXPECT_EQ (targets.contains ("STRING"), c.latin1);

        // What comes back is the type of the reply, empty when the request was refused. TEXT
        // leaves the encoding to the owner, hence STRING where Latin-1 is enough and UTF8_STRING
        // otherwise.
        EXPECT_EQ (SelectionRequestor::requestAndAbandon (selection, "UTF8_STRING", 0), "UTF8_STRING");
        EXPECT_EQ (SelectionRequestor::requestAndAbandon (selection, "STRING", 0), c.latin1 ? "STRING" : "");
        EXPECT_EQ (SelectionRequestor::requestAndAbandon (selection, "TEXT", 0), c.latin1 ? "STRING" : "UTF8_STRING");
        EXPECT_EQ (SelectionRequestor::requestAndAbandon (selection, "TIMESTAMP", 0), "INTEGER");
        EXPECT_EQ (SelectionRequestor::requestAndAbandon (selection, "image/png", 0), "");

        const auto result = readBack (selection);
        ASSERT_EQ (result.outcome, Outcome::text);
        EXPECT_EQ (result.text.joined(), juce::String::fromUTF8 (c.text));
    }
}

TEST_F (X11ClipboardOwnerTest, RequestorThatStallsOrVanishesIsDroppedAndTheNextServed)
{
    struct Case
    {
        const char* name;
        int holdMs;
    };

    // Held past the timeout; gone at once.
    const Case cases[] = { { "never deletes the property", 800 }, { "vanishes mid-transfer", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto selection = FakeSelectionOwner::uniqueSelectionName();
        X11ClipboardOwner owner (optionsFor (selection, 300));
        // Large enough to be sent piece by piece; a short text would fit in one reply and leave no
        // transfer to abandon.
        const auto text = logOf (20000);
        ASSERT_TRUE (owner.take (text));

        // INCR announces a transfer in pieces, where each next piece waits for the requestor to
        // delete the property. Holding on for 800 ms outlasts the owner's 300 ms; 0 leaves
        // immediately.
        EXPECT_EQ (SelectionRequestor::requestAndAbandon (selection, "UTF8_STRING", c.holdMs), "INCR");
        EXPECT_TRUE (becomes ([&]
                              { return owner.getAbandonedTransfers() == 1; }));

        // The same owner must still serve the full text, so an abandoned transfer may neither
        // block the next one nor cost the selection.
        const auto result = readBack (selection);
        ASSERT_EQ (result.outcome, Outcome::text);
        EXPECT_TRUE (result.text.joined() == text);
        EXPECT_TRUE (owner.isOwning());
    }
}

TEST_F (X11ClipboardOwnerTest, AnotherOwnerEndsOursAndATakeReplacesTheText)
{
    const auto selection = FakeSelectionOwner::uniqueSelectionName();
    X11ClipboardOwner owner (optionsFor (selection));
    ASSERT_TRUE (owner.take ("/music/first.wav"));
    ASSERT_TRUE (owner.take ("/music/second.wav"));
    EXPECT_EQ (readBack (selection).text.joined(), "/music/second.wav");

    {
        FakeSelectionOwner other (selection, { FakeSelectionOwner::Behaviour::whole, "/music/theirs.wav", 0, 0 });
        ASSERT_TRUE (other.isOwning());
        // The loss reaches our owner as an event from the X server, some time after the other has
        // taken the selection, so it can't be checked at once.
        EXPECT_TRUE (becomes ([&]
                              { return ! owner.isOwning(); }));
        EXPECT_EQ (readBack (selection).text.joined(), "/music/theirs.wav");
    }

    // A copy after that takes the selection back.
    ASSERT_TRUE (owner.take ("/music/third.wav"));
    // No polling here: when take returns true, the selection must already be ours.
    EXPECT_TRUE (owner.isOwning());
    EXPECT_EQ (readBack (selection).text.joined(), "/music/third.wav");
}

TEST (X11ClipboardOwner, NoDisplayRefusesTheText)
{
    X11ClipboardOwner::Options options;
    // Relies on no X server running under this display number. A plain TEST and not the fixture,
    // so it runs without a display as well.
    options.displayName = ":65000";
    X11ClipboardOwner owner (options);
    EXPECT_FALSE (owner.take ("x"));
    EXPECT_FALSE (owner.isOwning());
}

#endif
