// Helpers for widget tests of the player view: synthetic mouse input and waiting on a condition
// with a deadline (the event loop keeps running while waiting). Interface thread only.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace viewtest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred()'s last value.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 3000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // deleteLater is only honoured by an outer loop otherwise.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

inline void Press(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseButtonPress, pos); }
inline void Move(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
inline void Release(QWidget* w, QPoint pos) { Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
inline void Click(QWidget* w, QPoint pos) { Press(w, pos); Release(w, pos); }

}  // namespace viewtest
