// StopSignal — the one waiting primitive of the engine. An owner raises it to stop the work
// that shares it; producers Notify() it whenever something a waiter may be waiting for changed
// (bytes stored, a download ended, the play queue ran dry, a seek was asked for). A waiter
// sleeps until its own condition holds, woken only by those calls, never by a timer.
//
// One signal is shared by the Decoder (which raises and clears it per item), its byte source,
// its Player and its Downloader; a Downloader used on its own has a signal of its own.
//
// Threads: every member may be called from any thread. Conditions passed to the waits run on
// the waiting thread without the signal's lock held, so they may take other locks; whoever
// changes what a condition reads must Notify() afterwards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class StopSignal {
public:
    enum class Result { Ready, Raised, TimedOut };

    void Raise();
    void Clear();
    bool IsRaised() const { return raised_.load(std::memory_order_acquire); }
    // Wakes every waiter to check its condition again.
    void Notify();

    // Sleeps up to ms milliseconds. Returns true when the whole time passed, false when the
    // signal was (or became) raised.
    bool SleepFor(int ms) const;

    // Waits until ready() holds, the signal is raised, or timeoutMs milliseconds passed
    // (timeoutMs < 0: no limit). ready() is checked once more before reporting Raised or
    // TimedOut, so a condition that became true at the last moment is not missed.
    Result WaitUntil(const std::function<bool()>& ready, int timeoutMs = -1) const;

    // The same, but a raised signal does not end the wait: for waiting on the workers to wind
    // down after a stop. Returns whether ready() holds.
    bool WaitThroughStop(const std::function<bool()>& ready, int timeoutMs = -1) const;

private:
    Result Wait(const std::function<bool()>& ready, int timeoutMs, bool endOnRaise) const;

    std::atomic<bool> raised_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    uint64_t notifications_ = 0;  // guarded by mutex_
};
