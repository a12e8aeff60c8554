#pragma once
// Cross-thread calls through a receiver's event queue.
//
// `PostCall(receiver, fn)` runs `fn` on the receiver's thread, in its event loop, like a queued
// QMetaObject::invokeMethod with a functor. The difference is for ThreadSanitizer: Qt hands posted
// events over under a lock taken inside the (uninstrumented) Qt library, so the tool cannot see
// that the functor the caller built is read by the other thread only after the hand-over, and
// reports every captured value as a race. Here the call travels in our own event object, whose
// hand-over is announced to the tool, so the reports left are about our code.
//
// The receiver's class opts in by forwarding its events: `bool event(QEvent* e) override
// { return RunPostedCall(e) || Base::event(e); }`; `CallTarget` is a plain receiver that does
// only that. A call posted to a receiver that is deleted before it runs is dropped (Qt deletes
// pending events with their receiver). Callable from any thread.

#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

void PostCall(QObject* receiver, std::function<void()> fn);

// PostCall, then returns once `fn` has run, or once it was dropped unrun (its receiver deleted
// first). Call it from another thread than the receiver's.
void PostCallAndWait(QObject* receiver, std::function<void()> fn);

// Runs `event` if it is a posted call and returns true; false for any other event.
bool RunPostedCall(QEvent* event);

class CallTarget : public QObject {
public:
    using QObject::QObject;

    // From now on posted calls are deleted unrun (any thread).
    void DropCalls() { dropping_ = true; }

protected:
    bool event(QEvent* e) override;

private:
    std::atomic<bool> dropping_{false};
};

// WorkerThread — the one way work runs off the interface thread: a thread with its own event
// loop, fed by posted calls. Objects that need to belong to the thread (an HTTP client and its
// replies) are created inside a call with context() as parent or as connection context; they
// are deleted on the thread when it ends. A call may run as long as it needs (a playback loop,
// a file copy); later calls wait behind it.
//
// Threads: Post from any thread, the worker's own included (a call queueing the next step);
// PostAndWait and Quit from any thread but the worker's own. Quit (also run by the destructor)
// lets the running call finish, drops calls not yet begun, ends the thread and waits for it;
// calls posted after it are dropped (PostAndWait then returns at once). A PostAndWait whose call
// Quit dropped returns when the thread is gone. Post, PostAndWait and Quit may race from
// different threads: a post either lands before Quit took the context away or is dropped.
class WorkerThread {
public:
    explicit WorkerThread(const QString& name, QThread::Priority priority = QThread::InheritPriority);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Post(std::function<void()> fn);
    // Post, then wait until fn has run (every call posted before it has run too).
    void PostAndWait(std::function<void()> fn);
    void Quit();

    // Lives on the worker thread; deleted there when the thread ends (null after Quit).
    QObject* context() const { return context_.load(); }
    bool isRunning() const { return thread_.isRunning(); }
    bool isCurrent() const { return QThread::currentThread() == &thread_; }

private:
    QThread thread_;
    // Orders posts against Quit: once Quit cleared accepting_, nothing reaches the context,
    // which the thread deletes on its way out.
    std::mutex lock_;
    bool accepting_ = true;   // guarded by lock_
    std::atomic<CallTarget*> context_;
};
