// StopSignal — the one waiting primitive of the media engine: a stop flag that sleepers can
// wait on, so a stop interrupts a backoff or a poll at once instead of after its next step.
//
// Threads: every member may be called from any thread. Raise() wakes every sleeper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class StopSignal {
public:
    enum class Result { Ready, Raised, TimedOut };

    void Raise();
    void Clear();
    bool IsRaised() const { return raised_.load(std::memory_order_acquire); }

    // Sleeps up to ms milliseconds. Returns true when the whole time passed, false when the
    // signal was (or became) raised.
    bool SleepFor(int ms) const;

    // Checks ready() at once and then every stepMs milliseconds until it holds, the signal is
    // raised, or timeoutMs milliseconds passed (timeoutMs < 0: no limit). ready() runs on the
    // calling thread and is checked once more before reporting Raised or TimedOut, so a
    // condition that became true at the last moment is not missed.
    Result WaitUntil(const std::function<bool()>& ready, int stepMs, int timeoutMs = -1) const;

private:
    std::atomic<bool> raised_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
};
