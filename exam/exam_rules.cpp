// Pure exam rules; see exam_rules.h.
#include "exam/exam_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace exam {

namespace {

// U+200F, the right-to-left mark. RulesLine puts it before the first item, so the line opens with
// a strong right-to-left character instead of an icon.
const QChar kRtlMark(0x200F);

// Integer division rounded half up, for positive numerators.
int DivideHalfUp(int value, int divisor)
{
    // Doubling both sides adds the half without fractions: 90 / 60 gives (180 + 60) / 120 = 2,
    // while 89 / 60 gives 238 / 120 = 1. The sum is done in 64 bits so that a large value cannot
    // overflow.
    return static_cast<int>((static_cast<qint64>(value) * 2 + divisor) / (2LL * divisor));
}

}  // namespace

int GradePercent(int correct, int questionCount)
{
    if (questionCount <= 0)
        return 0;
    // floor(x + 0.5) is "half up"; 2 of 3 is 66.67 → 67, 1 of 8 is 12.5 → 13.
    return static_cast<int>(std::floor(correct * 100.0 / questionCount + 0.5));
}

Grade GradeAttempt(const QVector<Answer>& answers, int mark)
{
    Grade g;
    g.questionCount = answers.size();
    for (const Answer& a : answers) {
        // The right option is index 0, so the default -1 of an unanswered question never counts.
        if (a.chosen == 0)
            ++g.correct;
    }
    g.percent = GradePercent(g.correct, g.questionCount);
    // Compares the rounded percent: 2 of 3 becomes 67 and passes a mark of 67. With a mark of 0
    // even an attempt without questions passes.
    g.passed = g.percent >= mark;
    return g;
}

QByteArray ReportPayload(const QByteArray& examId, int correct, const QVector<Answer>& answers)
{
    QByteArray out = examId;
    out.append(static_cast<char>(correct & 0xFF));
    for (const Answer& a : answers) {
        // Skipped questions leave no gap, so with 12-byte ids the payload is 13 + 13 × answered
        // bytes long.
        if (a.chosen < 0)
            continue;
        out.append(a.questionId);
        out.append(static_cast<char>(a.chosen & 0xFF));
    }
    return out;
}

QByteArray WaitRequestBody(const QByteArray& groupId, const QByteArray& examId)
{
    QByteArray out;
    out.append(static_cast<char>(kWaitRequestKind));
    out.append(static_cast<char>(1));
    out.append(groupId);
    out.append(examId);
    return out;
}

qint64 RemainingWait(int waitMinutes, qint64 reference, qint64 now)
{
    // Widened before multiplying, so a long wait cannot overflow int. Wait 10, reference 1000, now
    // 1300: 600 + 1000 − 1300 = 300 seconds left.
    return static_cast<qint64>(waitMinutes) * 60 + reference - now;
}

qint64 ReferenceForServerWait(int waitMinutes, qint64 serverWait, qint64 now)
{
    // RemainingWait solved for the reference: wait 10, server wait 300 and now 1300 give 1300 −
    // (600 − 300) = 1000. A server wait longer than the exam's own puts the reference after now,
    // and the formula still holds.
    return now - (static_cast<qint64>(waitMinutes) * 60 - serverWait);
}

qint64 SaneServerWait(qint64 serverWait)
{
    if (serverWait < 0)
        return 0;
    return serverWait > kMaxServerWait ? kMaxServerWait : serverWait;
}

QString CountdownValue(qint64 s)
{
    if (s < 0)
        s = 0;
    QString text;
    // Each test looks at the whole of s, so once a larger unit appears the smaller ones follow
    // even when zero: 86400 gives "1d/0:0:0".
    if (s >= 86400)
        text += QString::number(s / 86400) + QStringLiteral("d/");
    if (s >= 3600)
        text += QString::number((s % 86400) / 3600) + QLatin1Char(':');
    if (s >= 60)
        text += QString::number((s % 3600) / 60) + QLatin1Char(':');
    text += QString::number(s % 60);
    return text;
}

QString CountdownText(qint64 seconds)
{
    return QStringLiteral("› شرکت مجدد در آزمون پس از: %1").arg(CountdownValue(seconds));
}

QString ClockText(qint64 s)
{
    if (s < 0)
        s = 0;
    // Width 2 is a minimum and hours are not split into days: 3725 gives 01:02:05, 360000 gives
    // 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString RetakeText(int w)
{
    // Both limits are inclusive: 60 stays in minutes, 61 becomes 1 hour, 1440 is 24 hours and 1441
    // is 1 day.
    if (w <= 60)
        return QStringLiteral("%1 دقیقه").arg(w);
    if (w <= 1440)
        return QStringLiteral("%1 ساعت").arg(DivideHalfUp(w, 60));
    return QStringLiteral("%1 روز").arg(DivideHalfUp(w, 1440));
}

QString RulesLine(const RuleFlags& f)
{
    QStringList items;
    if (f.passed)
        items << QStringLiteral("<span style='white-space: nowrap; color: #098;'>") + QChar(0xE004)
                     + QStringLiteral(" گذرانده شده</span>");
    if (f.preq)
        items << QStringLiteral("<span style='white-space: nowrap; color: #B05;'>") + QChar(0xE001)
                     + QStringLiteral(" پیش نیاز مطالب بعدی</span>");
    if (f.mark != 0)
        items << (QStringLiteral("<span style='white-space: nowrap'>") + QChar(0xE002)
                  + QStringLiteral(" حداقل درصد صحیح: %1</span>")).arg(f.mark);
    if (f.minutes != 0)
        items << (QStringLiteral("<span style='white-space: nowrap'>") + QChar(0xE000)
                  + QStringLiteral(" مدت آزمون: %1 دقیقه</span>")).arg(f.minutes);
    if (f.wait != 0)
        items << (QStringLiteral("<span style='white-space: nowrap'>") + QChar(0xE003)
                  + QStringLiteral(" شرکت مجدد: %1</span>")).arg(RetakeText(f.wait));
    if (items.isEmpty())
        return QString();
    // pre-wrap keeps the run of spaces between the items, which HTML would otherwise collapse into
    // one.
    return QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>") + kRtlMark
        + items.join(QStringLiteral("     ")) + QStringLiteral("</div>");
}

QString TitleHtml(const QString& searchName)
{
    return QStringLiteral("<div style='font-size: 18px; font-weight: bold; text-align: center'>") + searchName
        + QStringLiteral("</div>");
}

QString ResultText(bool passed, int correct, int questionCount)
{
    const QString text = passed
        ? QStringLiteral("<div style='color:#098'>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب شد.</div>")
        : QStringLiteral("<div style='color:#B05'>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب نشد.</div>");
    return text.arg(correct).arg(questionCount);
}

QString ConnectionErrorText()
{
    return QStringLiteral("› ارتباط با سرور برقرار نشد.");
}

QString TimeOverText()
{
    return QStringLiteral("› زمان آزمون پایان یافت.");
}

QByteArray RecordWithPass(const QByteArray& userRecord, const QString& examHex)
{
    QJsonObject record = QJsonDocument::fromJson(userRecord).object();
    QJsonArray exams = record.value(QStringLiteral("exams")).toArray();
    if (!exams.contains(examHex))
        exams.append(examHex);
    // `exams` is a copy of the stored array, so it has to be put back for the change to reach the
    // record.
    record.insert(QStringLiteral("exams"), exams);
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

}  // namespace exam
