// StopSignal — interruptible sleeps.
#include "media/wait.h"

#include <chrono>

void StopSignal::Raise()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        raised_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

void StopSignal::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    raised_.store(false, std::memory_order_release);
}

bool StopSignal::SleepFor(int ms) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is written under the mutex, so the predicate cannot miss a Raise().
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                           [this] { return raised_.load(std::memory_order_acquire); });
}

StopSignal::Result StopSignal::WaitUntil(const std::function<bool()>& ready, int stepMs,
                                         int timeoutMs) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ready())
            return Result::Ready;
        if (IsRaised())
            return ready() ? Result::Ready : Result::Raised;
        int step = stepMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now()).count();
            if (left <= 0)
                return ready() ? Result::Ready : Result::TimedOut;
            if (left < step)
                step = int(left);
        }
        SleepFor(step);
    }
}
