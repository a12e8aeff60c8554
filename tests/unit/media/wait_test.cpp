// The engine's one waiting primitive: a waiter sleeps until its condition holds and is woken by
// Notify or Raise, never by a timer, so a change made right after the waiter read its condition
// must still wake it.
#include "media/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// The change lands between the waiter's check and its sleep (the check itself makes it, after
// reading): the wait, which has no timeout, must not sleep through it. Were it asleep, only the
// raise after the deadline would end it.
TEST(StopSignal, AChangeRightAfterTheCheckIsNotSleptThrough)
{
    StopSignal signal;
    std::atomic<int> value{0};
    auto waited = std::async(std::launch::async, [&] {
        return signal.WaitUntil([&] {
            const bool ready = value.load() > 0;
            if (!ready) {
                value = 1;
                signal.Notify();
            }
            return ready;
        });
    });
    const bool woke = waited.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!woke)
        signal.Raise();
    EXPECT_TRUE(woke) << "the waiter slept through a change made after its check";
    EXPECT_EQ(waited.get(), StopSignal::Result::Ready);
}

TEST(StopSignal, NotifyFromAnotherThreadWakesTheWaiter)
{
    StopSignal signal;
    std::atomic<int> value{0};
    StopSignal::Result result = StopSignal::Result::TimedOut;
    std::thread waiter([&] { result = signal.WaitUntil([&] { return value.load() == 3; }, 10000); });
    for (int i = 1; i <= 3; ++i) {
        value = i;
        signal.Notify();
    }
    waiter.join();
    EXPECT_EQ(result, StopSignal::Result::Ready);
}

TEST(StopSignal, RaiseEndsWaitsButNotTheWaitThroughAStop)
{
    StopSignal signal;
    std::atomic<bool> done{false};
    std::thread raiser([&] { signal.Raise(); });
    EXPECT_EQ(signal.WaitUntil([] { return false; }), StopSignal::Result::Raised);
    raiser.join();
    EXPECT_FALSE(signal.SleepFor(10000)) << "a raised signal ends a sleep at once";

    // While raised, the wind-down wait still waits for its condition.
    std::thread finisher([&] {
        done = true;
        signal.Notify();
    });
    EXPECT_TRUE(signal.WaitThroughStop([&] { return done.load(); }));
    finisher.join();

    // A condition that already holds wins over the raised signal.
    EXPECT_EQ(signal.WaitUntil([] { return true; }), StopSignal::Result::Ready);
    signal.Clear();
    EXPECT_EQ(signal.WaitUntil([] { return false; }, 20), StopSignal::Result::TimedOut);
    EXPECT_FALSE(signal.WaitThroughStop([] { return false; }, 20));
}

}  // namespace
