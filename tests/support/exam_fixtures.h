// Helpers for the exam tests: exam entries built in code, a clock the test moves by hand, and
// one temporary database per test process.
#pragma once

#include "support/wait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include "exam/exam_clock.h"
#include "library/content.h"

namespace examtest {

// A settable "now" in seconds since the epoch.
class FakeClock : public ExamClock {
public:
    explicit FakeClock(qint64 start = 1'800'000'000) : now(start) {}
    qint64 Now() const override { return now; }
    qint64 now;
};

// 12 raw bytes: `tag` followed by eleven bytes of `fill`.
QByteArray Id(char tag, char fill = 0x11);

// An exam entry named `name` with `questions` questions of four options each ("opt 0" is the
// correct one); question k has id Id('q' + k) and text "question k".
ContentEntry MakeExam(int questions, int mark = 70, int minutes = 0, int wait = 0, bool online = false,
                      bool passed = false, QString name = QStringLiteral("Final Exam"));

// Opens the database once per process in a temporary folder (XDG_DATA_HOME points there) and
// returns that folder. Fails the calling test when the database cannot be opened.
QString OpenTestDatabase();

}  // namespace examtest
