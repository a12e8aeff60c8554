// Pure exam rules: grading, report and request bytes, waiting arithmetic, texts.
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "exam/exam_rules.h"

using namespace exam;

namespace {

// A 12-byte question id: the tag, then eleven fixed bytes. Ids with different tags differ only in
// their first byte, and the length matters to the byte offsets checked in the report tests.
QByteArray QId(char tag)
{
    return QByteArray(1, tag) + QByteArray(11, '\x22');
}

// `chosen` per question; question k has id QId('a' + k).
QVector<Answer> Answers(std::initializer_list<int> chosen)
{
    // The numbers are the chosen options, with -1 for a question left unanswered. Answers({2, -1})
    // gives question 'a' option 2 and leaves 'b' open.
    QVector<Answer> out;
    char tag = 'a';
    for (int c : chosen)
        out.append({QId(tag++), c});
    return out;
}

}  // namespace

// Each row checks GradePercent alone and then GradeAttempt on a built attempt, so the two can't
// drift apart. The mark is compared with the rounded percentage: 2 of 3 passes a mark of 67
// although the exact value is 66.67.
TEST(ExamGrading, PercentRoundsHalfUpAndPassesAtMark)
{
    struct Case {
        int correct, count, mark;
        int percent;
        bool passed;
    } cases[] = {
        {7, 10, 70, 70, true},   // exactly the mark passes
        {6, 10, 70, 60, false},
        {2, 3, 70, 67, false},   // 66.67 → 67
        {2, 3, 67, 67, true},
        {1, 3, 33, 33, true},    // 33.33 → 33
        {1, 8, 13, 13, true},    // 12.5 is a half: up to 13
        {1, 8, 14, 13, false},
        {0, 0, 0, 0, true},      // no questions: 0 %, mark 0 still passes
        {0, 0, 1, 0, false},
        {10, 10, 101, 100, false},  // a mark above 100 is never reached
        {0, 5, 0, 0, true},      // mark 0 lets every finished attempt pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.correct << "/" << c.count << " mark " << c.mark);
        EXPECT_EQ(GradePercent(c.correct, c.count), c.percent);
        QVector<Answer> answers;
        // Option 0 is the one graded as correct. For 7 of 10, questions 'a' to 'g' choose 0 and
        // 'h' to 'j' choose 1.
        for (int k = 0; k < c.count; ++k)
            answers.append({QId(static_cast<char>('a' + k)), k < c.correct ? 0 : 1});
        const Grade g = GradeAttempt(answers, c.mark);
        EXPECT_EQ(g.correct, c.correct);
        EXPECT_EQ(g.questionCount, c.count);
        EXPECT_EQ(g.percent, c.percent);
        EXPECT_EQ(g.passed, c.passed);
    }
}

TEST(ExamGrading, UnansweredAndWrongCountAsWrong)
{
    // Two of the five choices are 0, so the result is 2 / 5 = 40 %. Unanswered questions stay in
    // the divisor; leaving them out would give 2 / 3, or 67 %.
    const Grade g = GradeAttempt(Answers({0, -1, 2, 0, -1}), 40);
    EXPECT_EQ(g.correct, 2);
    EXPECT_EQ(g.questionCount, 5);
    EXPECT_EQ(g.percent, 40);
    EXPECT_TRUE(g.passed);
}

TEST(ExamReport, PayloadListsOnlyAnsweredQuestionsInOrder)
{
    const QByteArray exam = QByteArray::fromHex("0102030405060708090a0b0c");
    // Five questions, three answered: 12 + 1 + 3 × 13 = 52 bytes.
    const QVector<Answer> answers = Answers({2, -1, 0, -1, 3});
    // The layout is the 12-byte exam id, one byte for the correct count, then 13 bytes per
    // answered question: its id and the chosen option. The records therefore start at offsets 13,
    // 26 and 39.
    const QByteArray p = ReportPayload(exam, 1, answers);
    ASSERT_EQ(p.size(), 52);
    EXPECT_EQ(p.left(12), exam);
    // The cast matters where char is signed, since a byte above 127 would otherwise compare as
    // negative.
    EXPECT_EQ(static_cast<quint8>(p.at(12)), 1);
    EXPECT_EQ(p.mid(13, 12), QId('a'));
    EXPECT_EQ(static_cast<quint8>(p.at(25)), 2);
    // Question 'c' follows 'a' directly: the unanswered 'b' leaves no gap or filler, so a reader
    // must go by the ids and not by position.
    EXPECT_EQ(p.mid(26, 12), QId('c'));
    EXPECT_EQ(static_cast<quint8>(p.at(38)), 0);
    EXPECT_EQ(p.mid(39, 12), QId('e'));
    EXPECT_EQ(static_cast<quint8>(p.at(51)), 3);
}

TEST(ExamReport, EdgeLengthsAndCorrectCountKeepsLowByte)
{
    const QByteArray exam(12, '\x7f');
    EXPECT_EQ(ReportPayload(exam, 0, {}), exam + QByteArray(1, '\0'));
    // With nothing answered the payload is just the header, 12 + 1 bytes, the same size as for an
    // empty list.
    EXPECT_EQ(ReportPayload(exam, 0, Answers({-1, -1})).size(), 13);
    // 300 correct answers keep their low 8 bits (44).
    const QByteArray p = ReportPayload(exam, 300, {});
    // The count byte comes from the argument and is not recounted from the answers, which are
    // empty here.
    EXPECT_EQ(static_cast<quint8>(p.at(12)), 300 & 0xFF);
}

TEST(ExamReport, WaitRequestBodyEndsWithTheExamId)
{
    const QByteArray group = QByteArray::fromHex("aabbccddeeff001122334455");
    const QByteArray exam = QByteArray::fromHex("0102030405060708090a0b0c");
    const QByteArray body = WaitRequestBody(group, exam);
    EXPECT_EQ(body, QByteArray::fromHex("3201") + group + exam);
    // Two leading bytes plus two ids of 12 bytes each.
    EXPECT_EQ(body.size(), 26);
    // The group id goes in as stored, without a length prefix; the exam id is always last.
    EXPECT_EQ(WaitRequestBody(QByteArray("xyz"), exam).right(12), exam);
    // 2 + 3 + 12 = 17 bytes: a shorter group id is neither padded nor rejected.
    EXPECT_EQ(WaitRequestBody(QByteArray("xyz"), exam).size(), 17);
}

TEST(ExamWaiting, ReferenceArithmetic)
{
    // Times are in seconds while the exam's wait is in minutes, so a wait of 10 means 600 s.
    const qint64 t0 = 1'800'000'000;
    // No row: the reference 0 lies in the distant past.
    EXPECT_LT(RemainingWait(10, 0, t0), 1);
    // wait 10, failed at t0: 600 s at once, about 500 s when shown again 100 s later.
    EXPECT_EQ(RemainingWait(10, t0, t0), 600);
    // The rule is reference + wait × 60 − now, here t0 + 600 − (t0 + 100) = 500.
    EXPECT_EQ(RemainingWait(10, t0, t0 + 100), 500);
    EXPECT_EQ(RemainingWait(10, t0, t0 + 599), 1);   // still waiting at 1
    EXPECT_EQ(RemainingWait(10, t0, t0 + 600), 0);   // may start below 1
    // The server's x-wait is reproduced exactly by the local rule, whatever `wait` is.
    for (int wait : {0, 10, 60, 1440}) {
        SCOPED_TRACE(wait);
        // The reference is shifted so that the local rule gives the server's figure. For wait 10
        // that is t0 + 3000, as 3000 + 600 = 3600; for wait 1440 it is t0 − 82800. It can
        // therefore lie in the future and is not necessarily the time of a failed attempt.
        const qint64 ref = ReferenceForServerWait(wait, 3600, t0);
        EXPECT_EQ(RemainingWait(wait, ref, t0), 3600);
        EXPECT_EQ(RemainingWait(wait, ref, t0 + 1000), 2600);
    }
}

TEST(ExamWaiting, ServerWaitIsKeptSane)
{
    EXPECT_EQ(SaneServerWait(3600), 3600);
    EXPECT_EQ(SaneServerWait(0), 0);
    EXPECT_EQ(SaneServerWait(-30), 0);  // nothing left to wait: start at once
    // The upper limit itself is still accepted; larger values are cut down to it.
    EXPECT_EQ(SaneServerWait(kMaxServerWait), kMaxServerWait);
    EXPECT_EQ(SaneServerWait(99999999999), kMaxServerWait);
}

TEST(ExamTexts, CountdownWithoutLeadingZeros)
{
    // Parts are not padded, and larger units appear only once they are reached: 59 stays "59"
    // while 60 becomes "1:0". From a day on, the day count comes first: 90061 = 86400 + 3600 + 60
    // + 1 gives "1d/1:1:1".
    struct Case {
        qint64 s;
        const char* text;
    } cases[] = {
        {1, "1"}, {59, "59"}, {60, "1:0"}, {61, "1:1"}, {3599, "59:59"}, {3600, "1:0:0"},
        {3725, "1:2:5"}, {86399, "23:59:59"}, {86400, "1d/0:0:0"}, {90061, "1d/1:1:1"},
        {10 * 86400 + 5, "10d/0:0:5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountdownValue(c.s), QString::fromLatin1(c.text)) << c.s;
        // The full text is a fixed sentence followed by the same value, so the two functions must
        // agree on the format.
        EXPECT_EQ(CountdownText(c.s), QStringLiteral("› شرکت مجدد در آزمون پس از: ") + QLatin1String(c.text));
    }
}

TEST(ExamTexts, ClockIsTwoDigitsPerPart)
{
    // Unlike the countdown, this form pads its parts and has no days: 100 hours widen the hour
    // part to three digits. A negative time is shown as zero.
    EXPECT_EQ(ClockText(0), "00:00:00");
    EXPECT_EQ(ClockText(59), "00:00:59");
    EXPECT_EQ(ClockText(1800), "00:30:00");
    EXPECT_EQ(ClockText(3725), "01:02:05");
    EXPECT_EQ(ClockText(100 * 3600), "100:00:00");
    EXPECT_EQ(ClockText(-1), "00:00:00");
}

TEST(ExamTexts, RetakeWordingRoundsHalfUp)
{
    // The wait is in minutes. Up to 60 it is shown in minutes, up to 1440 in hours and above that
    // in days. Rounding happens within the chosen unit: 90 / 60 = 1.5 becomes 2 hours, while 2159
    // / 1440 is just under 1.5 and stays 1 day.
    struct Case {
        int wait;
        const char* text;
    } cases[] = {
        {1, "1 دقیقه"}, {60, "60 دقیقه"}, {61, "1 ساعت"}, {89, "1 ساعت"}, {90, "2 ساعت"},
        {1440, "24 ساعت"}, {1441, "1 روز"}, {2159, "1 روز"}, {2160, "2 روز"}, {2880, "2 روز"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetakeText(c.wait), QString::fromUtf8(c.text)) << c.wait;
}

TEST(ExamTexts, RulesLineItemsInOrder)
{
    // With no rule set the result is empty, without even the surrounding div.
    EXPECT_TRUE(RulesLine({}).isEmpty());

    RuleFlags all;
    all.passed = true;
    all.preq = true;
    all.mark = 70;
    all.minutes = 30;
    all.wait = 90;
    const QString line = RulesLine(all);
    // The content starts with U+200F, the right-to-left mark. The pre-wrap style keeps the runs of
    // spaces between items, which HTML would otherwise collapse.
    const QString head = QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>")
        + QChar(0x200F);
    ASSERT_TRUE(line.startsWith(head));
    ASSERT_TRUE(line.endsWith(QStringLiteral("</div>")));
    // Cuts off the head and the 6 characters of the closing div, then splits at the five-space
    // separator. Single spaces inside an item don't split it.
    const QStringList items = line.mid(head.size(), line.size() - head.size() - 6).split(QStringLiteral("     "));
    // Must stop the test on a wrong count, because the lines below index the list directly.
    ASSERT_EQ(items.size(), 5);
    // Each item begins with a private-use character, so it depends on a font that has a glyph
    // there. The codes don't follow the order of the items, which is fixed as passed,
    // prerequisite, mark, duration, retake.
    EXPECT_EQ(items[0], QStringLiteral("<span style='white-space: nowrap; color: #098;'>") + QChar(0xE004)
                            + QStringLiteral(" گذرانده شده</span>"));
    EXPECT_EQ(items[1], QStringLiteral("<span style='white-space: nowrap; color: #B05;'>") + QChar(0xE001)
                            + QStringLiteral(" پیش نیاز مطالب بعدی</span>"));
    EXPECT_EQ(items[2], QStringLiteral("<span style='white-space: nowrap'>") + QChar(0xE002)
                            + QStringLiteral(" حداقل درصد صحیح: 70</span>"));
    EXPECT_EQ(items[3], QStringLiteral("<span style='white-space: nowrap'>") + QChar(0xE000)
                            + QStringLiteral(" مدت آزمون: 30 دقیقه</span>"));
    // The wait of 90 minutes appears in the rounded retake wording, as 2 hours.
    EXPECT_EQ(items[4], QStringLiteral("<span style='white-space: nowrap'>") + QChar(0xE003)
                            + QStringLiteral(" شرکت مجدد: 2 ساعت</span>"));

    RuleFlags one;
    // Rules left at their defaults are dropped together with their separator, so a single item has
    // no run of five spaces around it.
    one.wait = 60;
    EXPECT_TRUE(RulesLine(one).contains(QStringLiteral(" شرکت مجدد: 60 دقیقه</span>")));
    EXPECT_FALSE(RulesLine(one).contains(QStringLiteral("     ")));
}

TEST(ExamTexts, ResultLines)
{
    // The first argument alone picks the colour and the verb. No pass mark is handed over, so the
    // caller must have graded the attempt already.
    EXPECT_EQ(ResultText(true, 7, 10),
              QStringLiteral("<div style='color:#098'>› پاسخ صحیح به 7 از 10 سوال، حداقل نمره کسب شد.</div>"));
    EXPECT_EQ(ResultText(false, 2, 3),
              QStringLiteral("<div style='color:#B05'>› پاسخ صحیح به 2 از 3 سوال، حداقل نمره کسب نشد.</div>"));
}

TEST(ExamPassList, AppendsCompactKeepingOtherKeys)
{
    const QString hex = QStringLiteral("0102030405060708090a0b0c");
    // Keys come out in sorted order because QJsonObject keeps them that way, so "n" moves ahead of
    // "name". Empty or damaged input, or an "exams" value that is not a list, starts a new list,
    // and an id already present is not added twice.
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {R"({"exams":["aa"],"name":"x","n":{"k":[1,2]}})", R"({"exams":["aa","0102030405060708090a0b0c"],"n":{"k":[1,2]},"name":"x"})"},
        {R"({"other":1})", R"({"exams":["0102030405060708090a0b0c"],"other":1})"},
        {"", R"({"exams":["0102030405060708090a0b0c"]})"},
        {"{damaged", R"({"exams":["0102030405060708090a0b0c"]})"},
        {R"({"exams":"not a list"})", R"({"exams":["0102030405060708090a0b0c"]})"},
        {R"({"exams":["0102030405060708090a0b0c"]})", R"({"exams":["0102030405060708090a0b0c"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const QByteArray out = RecordWithPass(c.before, hex);
        EXPECT_EQ(out, QByteArray(c.after));
        EXPECT_FALSE(out.contains('\n'));
    }
}
