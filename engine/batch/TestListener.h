#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** Where the shipped program tells its tests the moments they cannot see
    from outside: the list a Start takes, the run state at the end of a
    batch, the input list's text, a file under way that the test may hold.

    Inert unless $SONDREL_TEST_LISTENER names an absolute folder: get() is
    then null and no caller touches a file. Set, each report goes into a
    file of its own in that folder, written beside it and renamed over it
    so a reader never sees half:
      start-list.txt  the input list as a Start or an Open with takes it
      state.txt       the status row, a newline, then the log
      input.txt       the input list's whole text
    and a file named "hold" there asks for the first file under way whose
    entry ends with the text of "hold" (empty: any) to be held until
    released, after "held" is created beside it. */
class TestListener
{
public:
    /** The listener, or null when the tests asked for none. The
        environment is read once. */
    static TestListener* get();

    void startListTaken (const juce::String& text) const;
    void runStateReached (const juce::String& text) const;
    void inputListChanged (const juce::String& text) const;

    /** Holds the caller while `released` is false, up to 20 s, when this is
        the first file under way that the tests asked to hold; else returns
        at once. Safe from any thread. */
    void fileUnderWay (const juce::String& entry, const std::function<bool()>& released);

    explicit TestListener (const juce::File& folder);

private:
    void write (const char* name, const juce::String& text) const;

    const juce::File folder;
    const bool holdAsked;
    const juce::String holdEnding;
    std::atomic<bool> held { false };
};
