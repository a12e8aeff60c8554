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

#include <functional>

void PostCall(QObject* receiver, std::function<void()> fn);

// PostCall, then returns once `fn` has run. Call it from another thread than the receiver's,
// whose event loop must be running and which must keep the receiver alive until then (a
// dropped call would never return).
void PostCallAndWait(QObject* receiver, std::function<void()> fn);

// Runs `event` if it is a posted call and returns true; false for any other event.
bool RunPostedCall(QEvent* event);

class CallTarget : public QObject {
public:
    using QObject::QObject;

protected:
    bool event(QEvent* e) override;
};
