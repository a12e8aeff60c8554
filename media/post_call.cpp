#include "media/post_call.h"

#include <QCoreApplication>

#include <condition_variable>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define LUMBO_TSAN_RELEASE(p) __tsan_release(p)
#define LUMBO_TSAN_ACQUIRE(p) __tsan_acquire(p)
#else
#define LUMBO_TSAN_RELEASE(p) ((void)(p))
#define LUMBO_TSAN_ACQUIRE(p) ((void)(p))
#endif

namespace {

const QEvent::Type kCallEvent = QEvent::Type(QEvent::registerEventType());

// What a blocked poster waits for: the end of its call's event.
struct CallDone {
    std::mutex lock;
    std::condition_variable changed;
    bool over = false;

    void Mark()
    {
        std::lock_guard<std::mutex> hold(lock);
        over = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return over; });
    }
};

class CallEvent : public QEvent {
public:
    CallEvent(std::function<void()> fn, std::shared_ptr<CallDone> done)
        : QEvent(kCallEvent), fn_(std::move(fn)), done_(std::move(done))
    {
    }
    // A call that never ran is deleted by Qt with its receiver, possibly on another thread.
    // Either way the event's end is the call's end: a waiter is released whether the call ran
    // or was dropped.
    ~CallEvent() override
    {
        LUMBO_TSAN_ACQUIRE(this);
        if (done_)
            done_->Mark();
    }
    std::function<void()> fn_;

private:
    std::shared_ptr<CallDone> done_;
};

void PostTracked(QObject* receiver, std::function<void()> fn, std::shared_ptr<CallDone> done)
{
    auto* event = new CallEvent(std::move(fn), std::move(done));
    LUMBO_TSAN_RELEASE(event);
    QCoreApplication::postEvent(receiver, event);
}

}  // namespace

void PostCall(QObject* receiver, std::function<void()> fn)
{
    PostTracked(receiver, std::move(fn), nullptr);
}

void PostCallAndWait(QObject* receiver, std::function<void()> fn)
{
    auto done = std::make_shared<CallDone>();
    PostTracked(receiver, std::move(fn), done);
    done->Wait();
}

bool RunPostedCall(QEvent* event)
{
    if (event->type() != kCallEvent)
        return false;
    LUMBO_TSAN_ACQUIRE(event);
    static_cast<CallEvent*>(event)->fn_();
    return true;
}

bool CallTarget::event(QEvent* e)
{
    if (e->type() == kCallEvent) {
        // The hand-over first: the poster's writes (this object's construction among them)
        // happen before anything the call reads.
        LUMBO_TSAN_ACQUIRE(e);
        if (dropping_)
            return true;
    }
    return RunPostedCall(e) || QObject::event(e);
}

WorkerThread::WorkerThread(const QString& name, QThread::Priority priority)
    : context_(new CallTarget)
{
    CallTarget* context = context_.load();
    thread_.setObjectName(name);
    context->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context, &QObject::deleteLater);
    thread_.start(priority);
}

void WorkerThread::Post(std::function<void()> fn)
{
    // Posted under the lock: Quit cannot let the context go between the check and the post.
    std::lock_guard<std::mutex> hold(lock_);
    if (accepting_)
        PostCall(context_.load(), std::move(fn));
}

void WorkerThread::PostAndWait(std::function<void()> fn)
{
    std::shared_ptr<CallDone> done;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!accepting_)
            return;
        done = std::make_shared<CallDone>();
        PostTracked(context_.load(), std::move(fn), done);
    }
    // Waited for without the lock (the call may Post). A call Quit drops is deleted with the
    // context as the thread ends, which ends this wait too.
    done->Wait();
}

WorkerThread::~WorkerThread()
{
    Quit();
}

void WorkerThread::Quit()
{
    {
        // From here on nothing is posted. The context stays valid for the running call (it may
        // parent objects to it); the thread deletes it on its way out.
        std::lock_guard<std::mutex> hold(lock_);
        accepting_ = false;
        // Calls queued behind the running one would still run in the same pass of the event
        // loop; they are dropped as promised.
        if (CallTarget* context = context_.load())
            context->DropCalls();
    }
    thread_.quit();
    thread_.wait();
    context_ = nullptr;
}
