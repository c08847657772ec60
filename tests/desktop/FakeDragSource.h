#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** The source side of a drag and drop (XDND version 5), as a file manager
    plays it: it finds a window's proxy, offers types, moves, and drops or
    leaves, and reads the target's answers. The data itself is served by
    whoever owns XdndSelection (a FakeSelectionOwner in the tests).

    Xlib stays in the .cpp: its macros (None, Bool, Status) break GoogleTest. */
class FakeDragSource
{
public:
    /** What the target answered, as the source saw it. */
    struct Answers
    {
        /** The window the messages went to: the top-level's proxy if it
            names a valid one (XdndProxy on it pointing to itself, and
            XdndAware), else the top-level if it is XdndAware, else 0. */
        unsigned long messagedWindow = 0;
        bool statusAccepted = false;
        bool finished = false;
        bool finishedAccepted = false;
    };

    FakeDragSource();
    ~FakeDragSource();

    /** A top-level window of our own, marked as a drop target as JUCE marks its windows. */
    unsigned long makeTopLevel();

    /** Drags `types` (atom names; more than three go in XdndTypeList) over
        `topLevel` and drops them, or leaves if `drop` is false. */
    Answers drag (unsigned long topLevel, const std::vector<std::string>& types, bool drop = true);

    /** True if the window carries the XDND property `name`. */
    bool hasProperty (unsigned long window, const char* name);

private:
    class Client;
    std::unique_ptr<Client> client;
};
