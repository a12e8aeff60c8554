/*
 * A heap-allocated timer looks for a visible modal widget every 5 ms and frees itself and its
 * clock when it fires.
 */
#include "support/app_modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

void WhenModalShown(std::function<void(QWidget*)> act, int timeoutMs)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!(modal && modal->isVisible()) && clock->elapsed() < timeoutMs)
            return;
        // Stopped before act runs, since act may spin an event loop and another tick would read
        // the deleted clock.
        timer->stop();
        timer->deleteLater();
        delete clock;
        act(modal && modal->isVisible() ? modal : nullptr);
    });
    timer->start();
}

void LoadAppResources()
{
    Q_INIT_RESOURCE(lumbo);
}
