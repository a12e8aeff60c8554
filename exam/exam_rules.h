// Exam rules as pure functions: grading, waiting arithmetic, the exam report and exam wait
// request bodies, and the fixed Persian texts of the exam screen (countdown, clock, retake
// wording, rules line, result lines). No state, no database, no widgets: MExam and the main
// window controller call these, and the unit tests pin them down.
//
// Units: every time is whole seconds (a "now" or a waiting reference counts seconds since
// 1970-01-01 00:00 UTC); `wait` and `minutes` are minutes as the course content gives them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

namespace exam {

// Report kind of an exam report handed to the upload queue; kind byte of the wait request.
constexpr int kReportKind = 111;
constexpr int kWaitRequestKind = 50;

// Longest wait the screen accepts from the server, in seconds (one year). Anything above is
// clipped to it, so a hostile or broken answer cannot push a countdown out of sight forever.
constexpr qint64 kMaxServerWait = 366LL * 86400;

// One question of an attempt as the grading sees it.
struct Answer {
    QByteArray questionId;  // 12 raw bytes
    int chosen = -1;        // index into the question's "opts"; -1 = unanswered
};

struct Grade {
    int correct = 0;       // answers with index 0
    int questionCount = 0;
    int percent = 0;       // rounded half up; 0 without questions
    bool passed = false;
};

// Percent of correct answers, correct × 100 / count rounded half up; 0 when count ≤ 0.
int GradePercent(int correct, int questionCount);

// Grades the attempt: unanswered questions count as wrong; passes when percent ≥ mark.
Grade GradeAttempt(const QVector<Answer>& answers, int mark);

// Payload of the exam report (kind 111, the upload queue adds its own header): exam id,
// the low 8 bits of `correct`, then 13 bytes (question id, chosen index) per answered question
// in question order. Unanswered questions are left out.
QByteArray ReportPayload(const QByteArray& examId, int correct, const QVector<Answer>& answers);

// Body of the exam wait request: 50, 1, the group id as stored, the 12-byte exam id.
QByteArray WaitRequestBody(const QByteArray& groupId, const QByteArray& examId);

// Seconds still to wait before the next attempt: wait × 60 + reference − now. The attempt may
// start when this is below 1. A reference of 0 (no row) still goes through the formula, which
// then lies far in the past.
qint64 RemainingWait(int waitMinutes, qint64 reference, qint64 now);

// Waiting reference to store so that RemainingWait gives exactly `serverWait` seconds from now.
qint64 ReferenceForServerWait(int waitMinutes, qint64 serverWait, qint64 now);

// The wait the screen acts on for a server answer: negative counts as 0 (start at once), more
// than kMaxServerWait is clipped to it.
qint64 SaneServerWait(qint64 serverWait);

// The countdown's time: D + H + M + S without leading zeros ("59", "1:0", "1:2:5", "1d/1:1:1").
QString CountdownValue(qint64 seconds);
// The whole countdown line: "› شرکت مجدد در آزمون پس از: " + CountdownValue.
QString CountdownText(qint64 seconds);

// "hh:mm:ss" of the attempt clock, two digits per part at least (hours may grow past 99);
// negative values show as 00:00:00.
QString ClockText(qint64 seconds);

// The retake wording for `wait` minutes: minutes up to 60, hours (rounded half up) up to 1440,
// days (rounded half up) above.
QString RetakeText(int waitMinutes);

// Inputs of the rules line under the exam title.
struct RuleFlags {
    bool passed = false;
    bool preq = false;
    int mark = 0;
    int minutes = 0;
    int wait = 0;
};

// The rules line HTML, or an empty string when no rule applies.
QString RulesLine(const RuleFlags& flags);

// The title HTML for the lower-case exam name.
QString TitleHtml(const QString& searchName);

// Result line HTML: green when passed, red otherwise.
QString ResultText(bool passed, int correct, int questionCount);

// The fixed lines of the screen.
QString ConnectionErrorText();
QString TimeOverText();

// Adds the exam (lower-case hexadecimal id) to the group user record's "exams" array and
// returns the record as compact JSON, other keys untouched. A record that does not parse, or
// an "exams" that is not an array, starts from empty. An id already listed is not repeated.
QByteArray RecordWithPass(const QByteArray& userRecord, const QString& examHex);

}  // namespace exam
