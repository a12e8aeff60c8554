// Calls posted to another thread's receiver run there, in the order they were posted, and the
// values they carry arrive intact (under ThreadSanitizer this is also the check that the
// hand-over is visible to the tool).
#include "media/post_call.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

TEST(PostCall, RunsOnTheReceiversThreadInPostingOrder)
{
    QThread worker;
    worker.start();
    auto* target = new CallTarget;
    target->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, target, &QObject::deleteLater);

    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> wrongThread{0};
    for (int i = 0; i < 500; ++i) {
        std::vector<int> payload(64, i);  // captured by value: built here, read there
        PostCall(target, [&, i, payload] {
            if (QThread::currentThread() != &worker || payload.size() != 64u || payload.back() != i)
                ++wrongThread;
            std::lock_guard<std::mutex> hold(lock);
            order.push_back(i);
        });
    }
    std::atomic<bool> done{false};
    PostCall(target, [&] { done = true; });
    for (int spins = 0; !done && spins < 5000; ++spins)
        QThread::msleep(1);
    worker.quit();
    worker.wait();

    ASSERT_TRUE(done);
    EXPECT_EQ(wrongThread.load(), 0);
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

// The blocking form returns only once the call has run there: what it wrote is complete.
TEST(PostCall, AndWaitReturnsAfterTheCallRan)
{
    QThread worker;
    worker.start();
    auto* target = new CallTarget;
    target->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, target, &QObject::deleteLater);

    QThread* ranOn = nullptr;
    std::vector<int> written;
    PostCallAndWait(target, [&] {
        for (int i = 0; i < 100000; ++i)
            written.push_back(i);
        ranOn = QThread::currentThread();
    });
    EXPECT_EQ(ranOn, &worker);
    EXPECT_EQ(written.size(), 100000u);
    worker.quit();
    worker.wait();
}

// Quit lets the running call end, then the thread is gone: calls posted later are dropped, and
// a blocking post returns instead of waiting for a thread that will never run it.
TEST(WorkerThread, QuitFinishesTheRunningCallAndDropsLaterOnes)
{
    WorkerThread worker(QStringLiteral("test"));
    std::atomic<bool> started{false}, release{false}, finished{false};
    worker.Post([&] {
        started = true;
        while (!release)
            QThread::yieldCurrentThread();
        finished = true;
    });
    while (!started)
        QThread::yieldCurrentThread();
    std::thread quitter([&] { worker.Quit(); });
    release = true;
    quitter.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(worker.isRunning());
    bool ran = false;
    worker.Post([&] { ran = true; });
    worker.PostAndWait([&] { ran = true; });
    EXPECT_FALSE(ran);
}

// A thread that calls PostAndWait, on the heap: a wait that never returns must not take the
// test's stack with it.
struct Poster {
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    std::atomic<long> tid{0};
};

// Whether the thread is asleep in the kernel (its post made, now waiting for the call).
bool Sleeping(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "S";
}

bool WaitUntil(const std::function<bool()>& ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// A PostAndWait queued behind the running call when another thread quits the worker: Quit drops
// the call, and the poster is released instead of waiting for a thread that is gone.
TEST(WorkerThread, QuitReleasesAPostAndWaitItDropped)
{
    WorkerThread worker(QStringLiteral("test"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> running{false};
    worker.Post([&running, released] {
        running = true;
        released.wait();
    });
    ASSERT_TRUE(WaitUntil([&] { return running.load(); }, 10000));

    auto poster = std::make_shared<Poster>();
    std::thread([poster, &worker] {
        poster->tid = long(syscall(SYS_gettid));
        worker.PostAndWait([poster] { poster->ran = true; });
        poster->returned = true;
    }).detach();
    ASSERT_TRUE(WaitUntil([&] { return poster->tid != 0 && Sleeping(poster->tid); }, 10000));

    // The running call ends only once the quitting thread waits for the worker to end.
    std::atomic<long> quitterTid{0};
    std::thread quitter([&] {
        quitterTid = long(syscall(SYS_gettid));
        worker.Quit();
    });
    const bool quitting = WaitUntil([&] { return quitterTid != 0 && Sleeping(quitterTid); }, 10000);
    release.set_value();
    quitter.join();
    ASSERT_TRUE(quitting);
    EXPECT_TRUE(WaitUntil([&] { return poster->returned.load(); }, 10000))
        << "PostAndWait still waits for a call the ended thread dropped";
    EXPECT_FALSE(poster->ran);
}

// Posts made while the thread is already ending (from the thread's own "finished" and from
// the context's deletion, both while Quit waits) never reach the context and never block.
TEST(WorkerThread, PostsWhileTheThreadEndsAreDroppedAtOnce)
{
    const char* moments[] = {"thread finished", "context deleted"};
    for (const char* moment : moments) {
        SCOPED_TRACE(moment);
        WorkerThread worker(QStringLiteral("test"));
        auto poster = std::make_shared<Poster>();
        std::atomic<bool> posted{false};
        auto postFromAnotherThread = [&worker, poster, &posted] {
            std::thread([&worker, poster] {
                worker.Post([poster] { poster->ran = true; });
                worker.PostAndWait([poster] { poster->ran = true; });
                poster->returned = true;
            }).detach();
            // The worker stays in its ending until the other thread's posts are over, or
            // gives up after the deadline (the poster then hangs: the failure below).
            WaitUntil([&] { return poster->returned.load(); }, 5000);
            posted = true;
        };
        if (std::string(moment) == "thread finished")
            QObject::connect(worker.context()->thread(), &QThread::finished, postFromAnotherThread);
        else
            QObject::connect(worker.context(), &QObject::destroyed, postFromAnotherThread);
        // The connection is made under Qt's own lock, which a race detector does not see: a
        // call through the worker orders it before the thread's end.
        worker.PostAndWait([] {});
        worker.Quit();
        EXPECT_TRUE(posted);
        EXPECT_TRUE(poster->returned) << "a post into the ending thread blocked";
        EXPECT_FALSE(poster->ran);
    }
}

TEST(PostCall, OtherEventsAreLeftToTheReceiver)
{
    QEvent other(QEvent::User);
    EXPECT_FALSE(RunPostedCall(&other));
}

}  // namespace
