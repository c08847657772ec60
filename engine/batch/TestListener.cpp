/*
 * Reports the program's progress as text files for tests, and can stall one conversion until a
 * test lets it go.
 */
#include "TestListener.h"

#include <memory>

TestListener* TestListener::get()
{
    // Initialised on the first call, once even when threads race; a null result is kept as well.
    static const auto listener = []() -> std::unique_ptr<TestListener>
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("SONDREL_TEST_LISTENER", {});
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            return nullptr;
        return std::make_unique<TestListener> (juce::File (folder));
    }();

    return listener.get();
}

TestListener::TestListener (const juce::File& folderToUse)
    : folder (folderToUse),
      holdAsked (folderToUse.getChildFile ("hold").existsAsFile()),
      holdEnding (holdAsked ? folderToUse.getChildFile ("hold").loadFileAsString().trimCharactersAtEnd ("\n") : juce::String())
{
}

void TestListener::startListTaken (const juce::String& text) const
{
    write ("start-list.txt", text);
}

void TestListener::runStateReached (const juce::String& text) const
{
    write ("state.txt", text);
}

void TestListener::inputListChanged (const juce::String& text) const
{
    write ("input.txt", text);
}

void TestListener::fileUnderWay (const juce::String& entry, const std::function<bool()>& released)
{
    // The exchange comes last, so an entry that does not match leaves the one hold unused.
    if (! holdAsked || ! entry.endsWith (holdEnding) || held.exchange (true))
        return;

    folder.getChildFile ("held").create();

    // Counts the sleeps asked for, 4000 of 5 ms, not the clock, so the real wait can run somewhat
    // longer.
    for (int waited = 0; ! released() && waited < 20000; waited += 5)
        juce::Thread::sleep (5);
}

void TestListener::write (const char* name, const juce::String& text) const
{
    // No UTF-16 and no byte order mark: plain UTF-8 with "\n" line ends on every platform.
    folder.getChildFile (name).replaceWithText (text, false, false, "\n");
}
