#include "media/post_call.h"

#include <QCoreApplication>

#include <condition_variable>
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

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> fn) : QEvent(kCallEvent), fn_(std::move(fn)) {}
    // A call that never ran is deleted by Qt with its receiver, possibly on another thread.
    ~CallEvent() override { LUMBO_TSAN_ACQUIRE(this); }
    std::function<void()> fn_;
};

}  // namespace

void PostCall(QObject* receiver, std::function<void()> fn)
{
    auto* event = new CallEvent(std::move(fn));
    LUMBO_TSAN_RELEASE(event);
    QCoreApplication::postEvent(receiver, event);
}

void PostCallAndWait(QObject* receiver, std::function<void()> fn)
{
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
    PostCall(receiver, [&] {
        fn();
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        ran.notify_one();
    });
    std::unique_lock<std::mutex> hold(lock);
    ran.wait(hold, [&] { return done; });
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
    if (CallTarget* context = context_.load())
        PostCall(context, std::move(fn));
}

void WorkerThread::PostAndWait(std::function<void()> fn)
{
    if (CallTarget* context = context_.load())
        PostCallAndWait(context, std::move(fn));
}

WorkerThread::~WorkerThread()
{
    Quit();
}

void WorkerThread::Quit()
{
    if (!context_.load())
        return;
    thread_.quit();
    thread_.wait();
    // The thread deleted the context on its way out.
    context_ = nullptr;
}
