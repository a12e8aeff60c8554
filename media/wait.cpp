// StopSignal — stop flag and change notifications for the engine's waiters.
#include "media/wait.h"

#include <algorithm>
#include <chrono>

void StopSignal::Raise()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        raised_.store(true, std::memory_order_release);
        ++notifications_;
    }
    wake_.notify_all();
}

void StopSignal::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    raised_.store(false, std::memory_order_release);
}

void StopSignal::Notify()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++notifications_;
    }
    wake_.notify_all();
}

bool StopSignal::SleepFor(int ms) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is written under the mutex, so the predicate cannot miss a Raise().
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                           [this] { return raised_.load(std::memory_order_acquire); });
}

StopSignal::Result StopSignal::WaitUntil(const std::function<bool()>& ready, int timeoutMs) const
{
    return Wait(ready, timeoutMs, true);
}

bool StopSignal::WaitThroughStop(const std::function<bool()>& ready, int timeoutMs) const
{
    return Wait(ready, timeoutMs, false) == Result::Ready;
}

StopSignal::Result StopSignal::Wait(const std::function<bool()>& ready, int timeoutMs,
                                    bool endOnRaise) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The count is taken before the condition is read: a change made after the read
        // notifies, so the wait below cannot sleep through it.
        const uint64_t seen = notifications_;
        lock.unlock();
        if (ready())
            return Result::Ready;
        lock.lock();
        const auto woken = [&] {
            return notifications_ != seen || (endOnRaise && raised_.load(std::memory_order_acquire));
        };
        if (timeoutMs < 0) {
            wake_.wait(lock, woken);
        } else if (!wake_.wait_until(lock, deadline, woken)) {
            lock.unlock();
            return ready() ? Result::Ready : Result::TimedOut;
        }
        if (endOnRaise && raised_.load(std::memory_order_acquire)) {
            lock.unlock();
            return ready() ? Result::Ready : Result::Raised;
        }
    }
}
