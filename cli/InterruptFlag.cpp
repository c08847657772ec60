#include "InterruptFlag.h"

#include <csignal>

#if ! defined(_WIN32)
#include <signal.h>
#endif

namespace
{
std::atomic<std::atomic<bool>*> stopFlag { nullptr };
// An atomic rather than a sig_atomic_t: the signal is read on the
// conversion threads too, not only on the thread the handler ran on.
std::atomic<int> caught { 0 };

// Only what is safe in a signal handler: lock-free atomics.
extern "C" void onSignal (int number)
{
    int none = 0;
    caught.compare_exchange_strong (none, number);

    if (auto* flag = stopFlag.load())
        flag->store (true);

#if defined(_WIN32)
    // The C library resets the handler on each signal there.
    std::signal (number, onSignal);
#endif
}
} // namespace

void InterruptFlag::install (std::atomic<bool>& flag)
{
    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                   "the stop flag must be safe to set in a signal handler");
    stopFlag = &flag;

#if defined(_WIN32)
    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);
#else
    // No SA_RESTART: a read of standard input that is waiting returns, so
    // the program stops reading at once.
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
#endif
}

void InterruptFlag::detach() noexcept
{
    stopFlag = nullptr;
}

int InterruptFlag::signalNumber() noexcept
{
    return caught;
}

int InterruptFlag::exitStatus() noexcept
{
    const auto number = caught.load();
    return number != 0 ? 128 + number : 0;
}
