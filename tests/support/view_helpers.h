// Helpers for widget tests of the player view: synthetic mouse input, and (through wait.h) waiting
// on a condition with a deadline. Interface thread only.
#pragma once

#include "support/wait.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace viewtest {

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
