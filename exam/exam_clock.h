// ExamClock — where the exam screen reads "now" (whole seconds since 1970-01-01 00:00 UTC).
// The screen takes one through its constructor so tests can move time without sleeping; the
// default is the system clock. Interface thread only.
#pragma once

#include <QtGlobal>

class ExamClock {
public:
    virtual ~ExamClock() = default;
    virtual qint64 Now() const = 0;
};

// The wall clock (QDateTime::currentSecsSinceEpoch).
class SystemExamClock : public ExamClock {
public:
    qint64 Now() const override;
};
