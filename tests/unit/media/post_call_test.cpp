// Calls posted to another thread's receiver run there, in the order they were posted, and the
// values they carry arrive intact (under ThreadSanitizer this is also the check that the
// hand-over is visible to the tool).
#include "media/post_call.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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

TEST(PostCall, OtherEventsAreLeftToTheReceiver)
{
    QEvent other(QEvent::User);
    EXPECT_FALSE(RunPostedCall(&other));
}

}  // namespace
