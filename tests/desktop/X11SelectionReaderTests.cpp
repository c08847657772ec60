/*
 * Reads selections from a FakeSelectionOwner that sends its text whole, in pieces, too slowly, in
 * the wrong encoding or not at all, and checks the outcome that X11SelectionReader reports. The
 * rule behind most tests is that a read gives the entire text or none of it: a timeout, a limit, a
 * cancel or bad bytes all end as incomplete. To show which mechanism ended a read, a test sets the
 * one under test short and any other that could end it far longer. Each owner takes a fresh
 * selection name, so tests can't see one another's text.
 */
#include "FakeSelectionOwner.h"
#include "X11SelectionReader.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD

namespace
{
using Behaviour = FakeSelectionOwner::Behaviour;
using Outcome = X11SelectionReader::Outcome;

/** About 900 KB: twenty thousand paths, some of them not ASCII. */
std::string manyPaths()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "/home/someone/Music/Artist " + std::to_string (i) + "/专辑 Album/track " + std::to_string (i) + ".flac\n";
    return text;
}

class X11SelectionReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (scripts/test.sh provides one)";
    }

    static X11SelectionReader::Options optionsFor (const juce::String& selection, int timeoutMs = 2000)
    {
        X11SelectionReader::Options options;
        options.selections = { selection };
        // Bounds the wait for an answer or for a next piece, not the whole read, which
        // overallTimeoutMs limits.
        options.replyTimeoutMs = timeoutMs;
        return options;
    }
};
} // namespace

TEST_F (X11SelectionReaderTest, TextArrivesWholeHoweverTheOwnerSendsIt)
{
    struct Case
    {
        const char* name;
        Behaviour behaviour;
        std::string bytes;
        size_t pieceSize;
    };

    const auto large = manyPaths();
    // Twice what one property read gives, so the large cases can't pass on a single read.
    ASSERT_GT (large.size(), 800000u);

    // The piece size matters only where the text is sent in pieces. 1001 is 4 * 250 + 1, so those
    // pieces end off a 32-bit boundary. In the last case the first character takes three bytes and
    // so arrives over three pieces.
    const Case cases[] = {
        { "short, in one property", Behaviour::whole, "/music/one.wav", 0 },
        // Beyond the 400 KB that one read of a property gives.
        { "900 KB in one property", Behaviour::whole, large, 0 },
        { "900 KB in 64 KB pieces", Behaviour::pieces, large, 65536 },
        // Pieces that split characters and are not whole 32-bit units.
        { "900 KB in 1001-byte pieces", Behaviour::pieces, large, 1001 },
        { "one piece smaller than the text's first character", Behaviour::pieces, "专辑", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto selection = FakeSelectionOwner::uniqueSelectionName();
        FakeSelectionOwner owner (selection, { c.behaviour, c.bytes, c.pieceSize, 0 });
        // Without the selection in hand, the read below would fail for a reason that has nothing
        // to do with the reader.
        ASSERT_TRUE (owner.isOwning());

        const auto result = X11SelectionReader::read (optionsFor (selection));
        ASSERT_EQ (result.outcome, Outcome::text);
        // joined puts a \n between lines, and these texts have no other kind of break, so the
        // exact bytes come back, a final break included.
        EXPECT_EQ (result.text.joined().toStdString(), c.bytes);
    }
}

TEST_F (X11SelectionReaderTest, OwnerWithoutUtf8IsReadAsLatin1)
{
    const auto selection = FakeSelectionOwner::uniqueSelectionName();
    FakeSelectionOwner owner (selection, { Behaviour::latin1Only, "/music/caf\xe9.wav", 0, 0 });

    const auto result = X11SelectionReader::read (optionsFor (selection));
    ASSERT_EQ (result.outcome, Outcome::text);
    // The single byte 0xe9 has to arrive as the character é, which is c3 a9 in UTF-8.
    EXPECT_EQ (result.text.joined(), juce::String (juce::CharPointer_UTF8 ("/music/caf\xc3\xa9.wav")));
    // UTF-8 was asked for first, then Latin-1.
    EXPECT_EQ (owner.getRequestCount(), 2);
}

TEST_F (X11SelectionReaderTest, AnythingShortOfTheWholeTextGivesNoText)
{
    struct Case
    {
        const char* name;
        FakeSelectionOwner::Setup setup;
    };

    // The last number is how many pieces are sent before the owner stalls: 3 * 4096 = 12288 good
    // bytes arrive in the first case, and none of them may be returned. In the third case
    // everything arrives, but 0xff and 0xfe are never UTF-8.
    const Case cases[] = {
        { "owner stops after three pieces", { Behaviour::stallAfterPieces, manyPaths(), 4096, 3 } },
        { "owner never answers", { Behaviour::neverAnswers, "/music/one.wav", 0, 0 } },
        { "not UTF-8", { Behaviour::whole, "/music/\xff\xfe.wav", 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto selection = FakeSelectionOwner::uniqueSelectionName();
        FakeSelectionOwner owner (selection, c.setup);

        const auto started = juce::Time::getMillisecondCounter();
        const auto result = X11SelectionReader::read (optionsFor (selection, 300));

        EXPECT_EQ (result.outcome, Outcome::incomplete);
        EXPECT_TRUE (result.text.isEmpty());
        // Far above the 300 ms timeout to leave room for a slow machine, yet low enough to catch a
        // read that hangs. The counter is unsigned, so the difference holds even if it wraps in
        // between.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    }
}

TEST_F (X11SelectionReaderTest, OwnerThatNeverFinishesIsGivenUpAtTheOverallLimit)
{
    // A byte now and then, each well inside the wait for a piece: only the
    // limit on the whole read can end it.
    const auto selection = FakeSelectionOwner::uniqueSelectionName();
    FakeSelectionOwner owner (selection, { Behaviour::drips, "/music/a.wav\n", 0, 0, 5 });

    // A minute for each piece puts that timeout out of play, leaving the 300 ms below to end the
    // read.
    auto options = optionsFor (selection, 60000);
    options.overallTimeoutMs = 300;
    const auto result = X11SelectionReader::read (options);

    EXPECT_EQ (result.outcome, Outcome::incomplete);
    // A complete line may have dripped in by then; it is dropped along with the rest.
    EXPECT_TRUE (result.text.getLines().empty());
}

TEST_F (X11SelectionReaderTest, TextBeyondTheSizeLimitIsRefused)
{
    struct Case
    {
        const char* name;
        Behaviour behaviour;
        size_t maxBytes;
        Outcome outcome;
    };

    const std::string text (10000, 'a');
    const Case cases[] = {
        { "in one property, one byte too many", Behaviour::whole, text.size() - 1, Outcome::incomplete },
        { "in pieces, one byte too many", Behaviour::pieces, text.size() - 1, Outcome::incomplete },
        { "in one property, just fits", Behaviour::whole, text.size(), Outcome::text },
        { "in pieces, just fits", Behaviour::pieces, text.size(), Outcome::text },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto selection = FakeSelectionOwner::uniqueSelectionName();
        // In pieces of 999, ten of them make 9990 bytes and the eleventh brings the last 10. With
        // a limit of 9999 only that final piece goes over, so the limit has to hold for the
        // running total and not for a single piece.
        FakeSelectionOwner owner (selection, { c.behaviour, text, 999, 0 });

        auto options = optionsFor (selection);
        // The limit is inclusive: 10000 bytes pass with a limit of 10000 and are refused with
        // 9999.
        options.maxBytes = c.maxBytes;
        const auto result = X11SelectionReader::read (options);
        EXPECT_EQ (result.outcome, c.outcome);
        EXPECT_EQ (result.text.getNumBytes(), c.outcome == Outcome::text ? text.size() : 0u);
    }
}

TEST_F (X11SelectionReaderTest, TextWithALineTooLongForAPathIsRefused)
{
    // One line and no break: the read gives up once the line outgrows the
    // limit, without holding the rest.
    const auto selection = FakeSelectionOwner::uniqueSelectionName();
    FakeSelectionOwner owner (selection, { Behaviour::pieces, std::string (100000, 'a'), 4096, 0 });

    auto options = optionsFor (selection);
    // Twelve pieces of 4096 make 49152 bytes and the thirteenth 53248, so the line goes over the
    // limit about halfway through the text.
    options.maxLineBytes = 50000;
    const auto result = X11SelectionReader::read (options);
    EXPECT_EQ (result.outcome, Outcome::incomplete);
    EXPECT_TRUE (result.text.getLines().empty());
}

TEST_F (X11SelectionReaderTest, SelectionsAreAskedInOrderUntilOneHasText)
{
    const auto unowned = FakeSelectionOwner::uniqueSelectionName();
    const auto owned = FakeSelectionOwner::uniqueSelectionName();
    FakeSelectionOwner owner (owned, { Behaviour::whole, "/music/second.wav", 0, 0 });

    auto options = optionsFor (unowned);
    // A selection that nobody owns gives `nothing`, which is kept apart from an owner that failed
    // to deliver.
    EXPECT_EQ (X11SelectionReader::read (options).outcome, Outcome::nothing);

    // The unowned name stays first in the list, so the text can only come from going on to the
    // second.
    options.selections.add (owned);
    const auto result = X11SelectionReader::read (options);
    EXPECT_EQ (result.outcome, Outcome::text);
    EXPECT_EQ (result.text.joined(), "/music/second.wav");
}

TEST_F (X11SelectionReaderTest, SelectionOwnedByThisProgramIsLeftToJuce)
{
    // Two connections are two clients, as this program's JUCE connection and
    // another program are.
    const auto selection = FakeSelectionOwner::uniqueSelectionName();
    FakeSelectionOwner owner (selection, { Behaviour::neverAnswers, "x", 0, 0 });
    FakeSelectionOwner other (FakeSelectionOwner::uniqueSelectionName(), {});
    // An X server gives each client its own range of ids, so the number after a window's id
    // belongs to the same client even if no such window exists.
    ASSERT_TRUE (X11SelectionReader::isSameClient (owner.getWindow(), owner.getWindow() + 1));
    ASSERT_FALSE (X11SelectionReader::isSameClient (owner.getWindow(), other.getWindow()));

    auto options = optionsFor (selection, 300);
    options.windowOfThisProgram = owner.getWindow();
    EXPECT_EQ (X11SelectionReader::read (options).outcome, Outcome::ownedHere);
    // No request at all: the decision comes from who owns the window, before the owner is asked.
    // An owner that never answers would otherwise cost the full timeout.
    EXPECT_EQ (owner.getRequestCount(), 0);

    // Another client's window: the owner is asked (and here never answers).
    options.windowOfThisProgram = other.getWindow();
    EXPECT_EQ (X11SelectionReader::read (options).outcome, Outcome::incomplete);
    // One request and not two: silence ends the read, whereas the owner without UTF-8 above was
    // asked again for Latin-1.
    EXPECT_EQ (owner.getRequestCount(), 1);
}

TEST_F (X11SelectionReaderTest, CancelEndsTheWaitAtOnce)
{
    const auto selection = FakeSelectionOwner::uniqueSelectionName();
    FakeSelectionOwner owner (selection, { Behaviour::neverAnswers, "x", 0, 0 });

    std::atomic<bool> cancelled { false };
    // The pause gives the read time to be waiting already when the flag is set, so that the wait
    // itself is what gets interrupted.
    std::thread canceller ([&cancelled]
                           {
                               juce::Thread::sleep (100);
                               cancelled = true; });

    const auto started = juce::Time::getMillisecondCounter();
    // With 30 seconds allowed for a reply, an end within 3 can only come from the flag.
    const auto result = X11SelectionReader::read (optionsFor (selection, 30000), &cancelled);
    // Joined before any check, since the thread uses `cancelled` by reference and a std::thread
    // destroyed while still joinable ends the program.
    canceller.join();

    EXPECT_EQ (result.outcome, Outcome::incomplete);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
}

TEST (X11SelectionReader, NoDisplayIsSaidSo)
{
    X11SelectionReader::Options options;
    // Depends on no X server having this number. The result must differ from `nothing`, so a
    // caller can tell a missing display from an empty clipboard.
    options.displayName = ":65000";
    EXPECT_EQ (X11SelectionReader::read (options).outcome, X11SelectionReader::Outcome::noDisplay);
}

#endif
