// FifoRelease — for tests that hand the code a FIFO where it expects a file. Opens the FIFO for
// writing once the deadline has passed unless the test finished first, so that a reader stuck
// in opening it (the fault under test) is let go and the test fails instead of hanging.
// released() says whether it had to. Header-only; any thread.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class FifoRelease {
public:
    explicit FifoRelease(QString path, std::chrono::seconds deadline = std::chrono::seconds(10))
        : path_(std::move(path)), deadline_(deadline), thread_([this] { Run(); })
    {
    }
    ~FifoRelease()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool released() const { return released_; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, deadline_, [this] { return done_; }))
            return;
        // Non-blocking: succeeds only while a reader waits in open().
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            released_ = true;
            ::close(fd);
        }
    }
    QString path_;
    std::chrono::seconds deadline_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;
};
