#include "DropWalk.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <mutex>
#include <thread>

struct DropWalk::Shared
{
    struct Job
    {
        juce::StringArray paths;
        Done done;
    };

    explicit Shared (Examine e) : examine (std::move (e)) {}

    const Examine examine;
    std::mutex mutex;
    std::deque<Job> queue;
    bool threadRunning = false;

    /** Set on the message thread when the DropWalk goes; read there only. */
    bool abandoned = false;
    DropWalk* owner = nullptr;

    /** Runs the queue to its end on a thread that nothing waits for. */
    static void run (std::shared_ptr<Shared> self)
    {
        for (;;)
        {
            Job job;
            {
                const std::lock_guard<std::mutex> lock (self->mutex);
                if (self->queue.empty())
                {
                    self->threadRunning = false;
                    return;
                }
                job = std::move (self->queue.front());
                self->queue.pop_front();
            }

            auto drop = self->examine (job.paths);

            // Posted in the order walked, so answered in that order too.
            juce::MessageManager::callAsync ([self, done = std::move (job.done), drop = std::move (drop)]
                                             {
                if (self->abandoned)
                    return;
                --self->owner->unanswered;
                done (drop); });
        }
    }
};

DropWalk::DropWalk (Examine examine)
    : shared (std::make_shared<Shared> (std::move (examine)))
{
    shared->owner = this;
}

DropWalk::~DropWalk()
{
    shared->abandoned = true;
    shared->owner = nullptr;

    // The queued walks are not started; a running one ends unheard.
    const std::lock_guard<std::mutex> lock (shared->mutex);
    shared->queue.clear();
}

void DropWalk::walk (const juce::StringArray& paths, Done done)
{
    ++unanswered;

    const std::lock_guard<std::mutex> lock (shared->mutex);
    shared->queue.push_back ({ paths, std::move (done) });

    if (! shared->threadRunning)
    {
        shared->threadRunning = true;
        std::thread (Shared::run, shared).detach();
    }
}
