/*
 * Measures now against today's opening and closing times to get the state and the delay.
 */
#include "downloads/night_window.h"

NightWindow EvaluateNightWindow(const QDateTime& now, int from, int till)
{
    const QDate today = now.date();
    const QDateTime start(today, QTime(from, 0));
    // QTime has no hour 24, so that closing time becomes the next day's midnight.
    const QDateTime end = till >= 24 ? QDateTime(today.addDays(1), QTime(0, 0)) : QDateTime(today, QTime(till, 0));
    const qint64 toStart = now.msecsTo(start);
    const qint64 toEnd = now.msecsTo(end);
    NightWindow w;
    if (toStart <= 0 && toEnd > 0) {
        w.open = true;
        w.nextMs = toEnd + 1000;
    } else if (toStart > 0) {
        w.nextMs = toStart + 1000;
    } else {
        // Past closing: for 1 to 6 at 07:00, 18 hours plus a second.
        w.nextMs = now.msecsTo(QDateTime(today.addDays(1), QTime(from, 0))) + 1000;
    }
    return w;
}
