#pragma once

#include "InputPaths.h"

#include <functional>
#include <optional>

/** The walk of the folders a batch was given, run on a thread of its own
    so that whoever waits for it can leave it behind: a huge tree, or a
    network share that stopped answering, never holds up a Stop or a quit.

    The walk must own everything it touches (it captures its own copies):
    once left behind it runs to its end alone, and what it finds is
    dropped. */
class EntryWalk
{
public:
    using Walk = std::function<InputPaths::StartEntries()>;

    /** The walk's entries, or nothing if `shouldStop` turned true first;
        `shouldStop` is polled on the calling thread. */
    static std::optional<InputPaths::StartEntries> run (Walk walk, const std::function<bool()>& shouldStop);

    /** True while a walk, perhaps one left behind, has not returned: the
        program must not tear down what it reads. */
    static bool anyUnderWay() noexcept;
};
