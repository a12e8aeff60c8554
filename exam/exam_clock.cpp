/*
 * Reads the exam's "now" from Qt's system clock, in whole seconds.
 */
#include "exam/exam_clock.h"

#include <QDateTime>

qint64 SystemExamClock::Now() const
{
    return QDateTime::currentSecsSinceEpoch();
}
