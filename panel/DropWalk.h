#pragma once

#include "InputPaths.h"

#include <functional>
#include <memory>

/** Turns dropped or chosen paths into the input list's lines (a folder into
    its files) on a thread of its own, so that a huge tree or a share that
    stopped answering never freezes the window. Walks run one after another
    in the order asked, and each answer comes on the message thread in that
    order.

    Going away never waits: a walk in progress is left to end on its own,
    and its answer, and those of the walks queued after it, are dropped. */
class DropWalk
{
public:
    /** What a walk does with the paths (InputPaths::examineDrop); it runs
        on the walk's thread. */
    using Examine = std::function<InputPaths::Drop (const juce::StringArray& paths)>;
    using Done = std::function<void (const InputPaths::Drop& drop)>;

    explicit DropWalk (Examine examine);
    ~DropWalk();

    /** Queues a walk of `paths`; `done` is called on the message thread
        with its outcome, unless this is gone by then. Message thread only. */
    void walk (const juce::StringArray& paths, Done done);

    /** True while a walk asked for has not been answered. Message thread only. */
    bool isWalking() const noexcept { return unanswered > 0; }

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    int unanswered = 0;

    JUCE_DECLARE_NON_COPYABLE (DropWalk)
};
