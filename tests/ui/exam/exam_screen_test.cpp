// The exam screen offscreen: building, attempts, grading, waiting, reporting, and the question
// widgets. Time moves through a fake clock and direct ticks; nothing waits for real seconds.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QScroller>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include "exam/exam_accessible.h"
#include "exam/exam_rules.h"
#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "exam/load_button.h"
#include "exam/question.h"
#include "support/exam_fixtures.h"

using examtest::FakeClock;
using examtest::MakeExam;

namespace {

// A left click in the middle of `w`, delivered like the window system would.
void Click(QWidget* w)
{
    // The local centre goes into both events, along with its screen position, so the press and the
    // release hit the same spot inside the widget.
    const QPoint at = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the effect of the click can be checked on return and the
    // event can live on the stack.
    QApplication::sendEvent(w, &press);
    // The fifth argument is the set of buttons still held after the event, hence the left button
    // for the press and none for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// One recorded call of the upload link, kept in call order in the fixture's uploads.
struct Upload {
    int kind;
    QByteArray payload;
};

// One screen with a fake clock, recording what it uploads and asks.
class ExamScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The waiting references are kept in the database, so it is opened before a test makes an
        // exam.
        examtest::OpenTestDatabase();
        screen.resize(800, 600);
        ExamLinks links;
        links.upload = [this](int kind, const QByteArray& payload) { uploads.append({kind, payload}); };
        // The question to the server is not answered here. The callback is kept in pending, and
        // the test calls it with an error code and a wait in seconds, at the moment it chooses.
        links.askWait = [this](const QByteArray& id, ExamLinks::WaitAnswer done) {
            asked.append(id);
            pending = std::move(done);
        };
        screen.SetLinks(links);
    }

    // A fresh exam id per test keeps waiting references apart.
    ContentEntry Exam(int questions, int mark = 70, int minutes = 0, int wait = 0, bool online = false,
                      bool passed = false)
    {
        ContentEntry e = MakeExam(questions, mark, minutes, wait, online, passed);
        // The counter is static and raised before use, so exams differ between tests as well as
        // within one.
        e.id = examtest::Id('E', static_cast<char>(++serial));
        // A reference of 0 means that no wait is running.
        exam::WriteWaitReference(e.id, 0);
        return e;
    }

    // These lookups search the current content at every call. Show may replace that content, so a
    // pointer kept across it could dangle.
    BLoad* Start() const { return screen.widget()->findChild<BLoad*>(QStringLiteral("start")); }
    BLoad* End() const { return screen.widget()->findChild<BLoad*>(QStringLiteral("end")); }
    QWidget* QuestionsBox() const { return screen.widget()->findChild<QWidget*>(QStringLiteral("questions")); }
    QLabel* Result() const { return screen.widget()->findChild<QLabel*>(QStringLiteral("result")); }
    // The clock label belongs to the screen itself and not to the scrolled content, so it is
    // searched from there.
    QLabel* Clock() const { return screen.findChild<QLabel*>(QStringLiteral("timer")); }
    // The three "error" lines in their order: connection, time over, countdown.
    QLabel* ErrorLine(int i) const
    {
        const QList<QLabel*> lines = screen.widget()->findChildren<QLabel*>(QStringLiteral("error"));
        // With a number of lines other than three the positions would mean nothing, so the lookup
        // gives null.
        return lines.size() == 3 ? lines.at(i) : nullptr;
    }
    QLabel* Connection() const { return ErrorLine(0); }
    QLabel* TimeOver() const { return ErrorLine(1); }
    QLabel* Countdown() const { return ErrorLine(2); }
    // Most tests never show the screen, so isVisible() would be false for everything; isHidden()
    // tells whether the widget itself was hidden. A missing widget counts as not shown.
    static bool Shown(const QWidget* w) { return w && !w->isHidden(); }

    // The button's id in the group is the option's index in the question, not its place on the
    // screen, which is shuffled.
    void Choose(int question, int option) { screen.Questions().at(question)->Group()->button(option)->click(); }

    static int serial;
    FakeClock clock;
    // The screen keeps a pointer to the clock, so clock is declared before it: built earlier and
    // destroyed later.
    MExam screen{nullptr, &clock};
    QVector<Upload> uploads;
    QVector<QByteArray> asked;
    ExamLinks::WaitAnswer pending;
};
int ExamScreen::serial = 0;

TEST_F(ExamScreen, BuildsHeadingRulesButtonsAndLines)
{
    // Pass mark 70 percent, 30 minutes for the attempt, 90 minutes of waiting before a retake.
    ContentEntry e = Exam(3, 70, 30, 90);
    e.name = QStringLiteral("Final EXAM");
    e.preq = true;
    screen.Show(e);
    ASSERT_NE(screen.widget(), nullptr);
    EXPECT_EQ(screen.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(screen.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(screen.widgetResizable());
    EXPECT_EQ(screen.styleSheet(), QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
    EXPECT_TRUE(screen.widget()->styleSheet().startsWith(QStringLiteral("QLabel {color: #333; font-size: 15px;}")));

    const QLabel* title = screen.widget()->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // The name was given as "Final EXAM", so the heading is put in lower case.
    EXPECT_EQ(title->text(),
              QStringLiteral("<div style='font-size: 18px; font-weight: bold; text-align: center'>final exam</div>"));
    const QLabel* rules = screen.widget()->findChild<QLabel*>(QStringLiteral("feature"));
    ASSERT_NE(rules, nullptr);
    // The wait of 90 minutes is shown as 2 hours: the part hour is rounded up.
    EXPECT_TRUE(rules->text().contains(QStringLiteral(" شرکت مجدد: 2 ساعت</span>")));
    EXPECT_TRUE(rules->text().contains(QChar(0xE001)));
    EXPECT_FALSE(rules->text().contains(QChar(0xE004)));  // not passed

    // Availability with no waiting reference: start offered, everything else hidden.
    EXPECT_TRUE(Shown(Start()));
    EXPECT_FALSE(Shown(End()));
    EXPECT_FALSE(Shown(QuestionsBox()));
    EXPECT_FALSE(Shown(Result()));
    EXPECT_FALSE(Shown(Connection()));
    EXPECT_FALSE(Shown(TimeOver()));
    EXPECT_FALSE(Shown(Countdown()));
    EXPECT_FALSE(Shown(Clock()));
    EXPECT_EQ(Start()->Caption(), QStringLiteral("Start Exam"));  // untranslated key
    EXPECT_EQ(Connection()->text(), QStringLiteral("› ارتباط با سرور برقرار نشد."));
    EXPECT_EQ(TimeOver()->text(), QStringLiteral("› زمان آزمون پایان یافت."));

    ASSERT_EQ(screen.Questions().size(), 3);
    // The first question has no object name, so a style rule for #question would apply from the
    // second one on.
    EXPECT_EQ(screen.Questions()[0]->objectName(), QString());
    EXPECT_EQ(screen.Questions()[1]->objectName(), QStringLiteral("question"));
    EXPECT_EQ(screen.Questions()[2]->objectName(), QStringLiteral("question"));
}

TEST_F(ExamScreen, NoRulesLineWithoutRules)
{
    // Mark, time and wait are all 0, so there is no rule to state and the label is left out
    // instead of standing empty.
    screen.Show(Exam(1, 0, 0, 0));
    EXPECT_EQ(screen.widget()->findChild<QLabel*>(QStringLiteral("feature")), nullptr);
}

TEST_F(ExamScreen, ClockLabelFollowsTheBottomLeftCorner)
{
    screen.Show(Exam(1, 70, 5));
    for (QSize size : {QSize(800, 600), QSize(640, 300), QSize(1200, 900)}) {
        screen.resize(size);
        // The label is 34 high and starts 48 above the lower edge, which leaves 14 below it. At a
        // height of 600 it sits at y = 552.
        EXPECT_EQ(Clock()->pos(), QPoint(18, size.height() - 48)) << size.width() << "x" << size.height();
    }
    EXPECT_EQ(Clock()->parentWidget(), &screen);
    EXPECT_EQ(Clock()->height(), 34);
}

TEST_F(ExamScreen, PassedAttemptReportsRecordsAndShowsAnswers)
{
    const ContentEntry e = Exam(10, 70);
    screen.Show(e);
    QVector<bool> active;
    QVector<QByteArray> passed;
    // The lists keep every emission with its argument, so the checks cover how often a signal came
    // as well as what it said.
    QObject::connect(&screen, &MExam::ActiveChanged, [&](bool a) { active.append(a); });
    QObject::connect(&screen, &MExam::Passed, [&](const QByteArray& id) { passed.append(id); });

    screen.StartClicked();
    EXPECT_TRUE(screen.Active());
    EXPECT_TRUE(Shown(QuestionsBox()));
    EXPECT_TRUE(Shown(End()));
    EXPECT_FALSE(Shown(Start()));
    EXPECT_FALSE(Shown(Clock()));  // untimed
    ASSERT_EQ(active.size(), 1);
    EXPECT_TRUE(active[0]);

    // Option 0 is the right answer wherever the shuffle puts it. Seven of ten is exactly the mark
    // of 70, so the mark itself is enough to pass.
    for (int q = 0; q < 7; ++q)
        Choose(q, 0);
    Choose(7, 2);  // wrong; 8 and 9 unanswered
    screen.EndClicked();

    EXPECT_FALSE(screen.Active());
    EXPECT_TRUE(screen.Exam().passed);
    EXPECT_EQ(Result()->text(), exam::ResultText(true, 7, 10));
    EXPECT_TRUE(Shown(Result()));
    EXPECT_TRUE(Shown(QuestionsBox()));
    EXPECT_EQ(QuestionsBox()->styleSheet(), QStringLiteral("#answer {color: #098}"));
    EXPECT_FALSE(Shown(End()));
    // The choices of the attempt stay visible beside the green answers.
    EXPECT_EQ(screen.Questions()[7]->Chosen(), 2);
    EXPECT_EQ(screen.Questions()[0]->Chosen(), 0);

    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].kind, 111);
    // The payload is the 12-byte exam id, one byte with the number of right answers, then 13 bytes
    // for each answered question: its id and the chosen option. Eight answers give 117 bytes; the
    // two unanswered questions are left out.
    EXPECT_EQ(uploads[0].payload.size(), 12 + 1 + 8 * 13);
    EXPECT_EQ(uploads[0].payload.left(12), e.id);
    EXPECT_EQ(static_cast<quint8>(uploads[0].payload.at(12)), 7);
    // The record of question 7 starts at byte 13 + 7 * 13 = 104, and its option is byte 116.
    EXPECT_EQ(uploads[0].payload.mid(13 + 7 * 13, 12), e.questions[7].id);
    EXPECT_EQ(static_cast<quint8>(uploads[0].payload.at(13 + 7 * 13 + 12)), 2);
    ASSERT_EQ(passed.size(), 1);
    EXPECT_EQ(passed[0], e.id);
    ASSERT_EQ(active.size(), 2);
    EXPECT_FALSE(active[1]);
}

TEST_F(ExamScreen, FailedOfflineAttemptWaitsAndIsNotReported)
{
    const ContentEntry e = Exam(3, 70, 0, 10);
    screen.Show(e);
    screen.StartClicked();
    Choose(0, 0);
    Choose(1, 0);  // 2 of 3 = 67 % < 70
    screen.EndClicked();

    EXPECT_FALSE(screen.Exam().passed);
    EXPECT_EQ(Result()->text(), exam::ResultText(false, 2, 3));
    EXPECT_FALSE(Shown(QuestionsBox()));
    EXPECT_TRUE(uploads.isEmpty());
    // The reference is the time of the failure. The remaining wait is worked out from it, so it
    // survives a restart.
    EXPECT_EQ(exam::ReadWaitReference(e.id), clock.now);

    // The countdown starts at 600 and ends after writing 1, 599 ticks later.
    EXPECT_TRUE(Shown(Countdown()));
    EXPECT_FALSE(Shown(Start()));
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(600));
    screen.CountdownTick();
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(599));
    // One tick brought 600 to 599; 597 more bring it to 2. The next one writes 1 and ends the
    // wait, so 599 ticks pass in all.
    for (int i = 0; i < 597; ++i)
        screen.CountdownTick();
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(2));
    EXPECT_FALSE(Shown(Start()));
    screen.CountdownTick();
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(1));
    EXPECT_FALSE(Shown(Countdown()));
    EXPECT_FALSE(Shown(Result()));
    EXPECT_TRUE(Shown(Start()));
    EXPECT_FALSE(screen.widget()->findChild<QTimer*>(QStringLiteral("countdownClock"))->isActive());
}

TEST_F(ExamScreen, ReopeningLaterResumesTheWait)
{
    const ContentEntry e = Exam(2, 100, 0, 10);
    screen.Show(e);
    screen.StartClicked();
    screen.EndClicked();  // nothing chosen: fails
    ASSERT_EQ(Countdown()->text(), exam::CountdownText(600));

    // The course is opened again 100 s later: a new outline, a new screen build.
    clock.now += 100;
    // A plain Show of the same exam would keep the content and only clear the choices; setting a
    // data folder first stands for the course being loaded anew.
    screen.SetDataFolder(QStringLiteral("/nonexistent"));
    screen.Show(e);
    EXPECT_TRUE(Shown(Countdown()));
    EXPECT_FALSE(Shown(Start()));
    // The reference was stored at the failure, so 600 - 100 = 500 seconds are left.
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(500));
    EXPECT_TRUE(screen.widget()->findChild<QTimer*>(QStringLiteral("countdownClock"))->isActive());
}

TEST_F(ExamScreen, WaitZeroOffersStartAtOnce)
{
    const ContentEntry e = Exam(1, 100, 0, 0, /*online=*/true);
    screen.Show(e);
    screen.StartClicked();
    ASSERT_TRUE(pending);
    // Error code 0 and no wait: the server allows the attempt, which starts inside this call.
    pending(0, 0);
    ASSERT_TRUE(screen.Active());
    screen.EndClicked();
    EXPECT_TRUE(Shown(Start()));
    EXPECT_FALSE(Shown(Countdown()));
    // Online: the failure is reported, with nothing answered.
    ASSERT_EQ(uploads.size(), 1);
    // Exam id, a zero for the right answers, and no question records, 13 bytes in all.
    EXPECT_EQ(uploads[0].payload, e.id + QByteArray(1, '\0'));
    // An exam without a wait stores no reference even after a failure.
    EXPECT_EQ(exam::ReadWaitReference(e.id), 0);
}

TEST_F(ExamScreen, TimedAttemptEndsAtTheTickThatWritesZero)
{
    const ContentEntry e = Exam(3, 60, 1);
    screen.Show(e);
    screen.StartClicked();
    EXPECT_TRUE(Shown(Clock()));
    EXPECT_EQ(Clock()->text(), QStringLiteral("00:01:00"));
    EXPECT_TRUE(screen.widget()->findChild<QTimer*>(QStringLiteral("attemptClock"))->isActive());
    Choose(0, 0);
    Choose(1, 3);

    screen.AttemptTick();
    EXPECT_EQ(Clock()->text(), QStringLiteral("00:01:00"));  // full time for two ticks
    screen.AttemptTick();
    EXPECT_EQ(Clock()->text(), QStringLiteral("00:00:59"));
    // Two ticks are done and the clock shows 59 seconds; 58 more bring it to 1. From the second
    // tick on, tick n writes 61 - n.
    for (int i = 0; i < 58; ++i)
        screen.AttemptTick();
    EXPECT_EQ(Clock()->text(), QStringLiteral("00:00:01"));
    ASSERT_TRUE(screen.Active());
    Choose(2, 0);  // chosen in the last second still counts

    screen.AttemptTick();  // the 61st tick writes 00:00:00 and ends the attempt
    EXPECT_EQ(Clock()->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(screen.Active());
    EXPECT_TRUE(Shown(TimeOver()));
    EXPECT_FALSE(Shown(Clock()));
    // Questions 0 and 2 are right and 1 is wrong: 2 of 3 is about 67 percent, above the mark of
    // 60. Running out of time grades the attempt as the end button does.
    EXPECT_EQ(Result()->text(), exam::ResultText(true, 2, 3));
    EXPECT_FALSE(screen.widget()->findChild<QTimer*>(QStringLiteral("attemptClock"))->isActive());
    ASSERT_EQ(uploads.size(), 1);
    // A wrong answer is sent as well, so there are three records of 13 bytes and 52 bytes in all.
    EXPECT_EQ(uploads[0].payload.size(), 12 + 1 + 3 * 13);

    // A stray tick after grading changes nothing.
    screen.AttemptTick();
    EXPECT_FALSE(screen.Active());
    EXPECT_EQ(uploads.size(), 1);
}

TEST_F(ExamScreen, ClocksAreReadInWordsOnRequest)
{
    // A screen of its own, made after the factory: Qt keeps a widget's first interface.
    InstallExamAccessibility();
    MExam own(nullptr, &clock);
    // The fixture's helpers look into screen, so this test has to find the widgets of its own
    // screen directly.
    own.resize(800, 600);
    const QLabel* clockLabel = own.findChild<QLabel*>(QStringLiteral("timer"));
    ASSERT_NE(clockLabel, nullptr);

    // A five-minute attempt, 130 ticks in: the clock shows 00:02:51.
    own.Show(Exam(2, 100, 5, 10));
    own.StartClicked();
    // The first tick writes the full 300 seconds, so 130 ticks take off 129 and leave 171, which
    // is 2 minutes 51 seconds.
    for (int i = 0; i < 130; ++i)
        own.AttemptTick();
    ASSERT_EQ(clockLabel->text(), QStringLiteral("00:02:51"));
    QAccessibleInterface* clockIface = QAccessible::queryAccessibleInterface(const_cast<QLabel*>(clockLabel));
    ASSERT_NE(clockIface, nullptr);
    EXPECT_EQ(clockIface->role(), QAccessible::StaticText);
    // The name stays what it is (a changing name would be said at every tick).
    EXPECT_EQ(clockIface->text(QAccessible::Name), QStringLiteral("Time left"));
    // The changing time is kept in the description, in words, where it is read when asked for.
    EXPECT_EQ(clockIface->text(QAccessible::Description), QStringLiteral("2 minutes 51 seconds left"));

    // The failed attempt's ten-minute retake countdown, 61 ticks in: 8 minutes 59 seconds.
    own.EndClicked();
    // Unlike the attempt clock, the countdown drops at its first tick: 600 - 61 = 539.
    for (int i = 0; i < 61; ++i)
        own.CountdownTick();
    const QList<QLabel*> lines = own.widget()->findChildren<QLabel*>(QStringLiteral("error"));
    ASSERT_EQ(lines.size(), 3);
    QLabel* countdown = lines.at(2);
    ASSERT_EQ(countdown->text(), exam::CountdownText(539));
    QAccessibleInterface* countdownIface = QAccessible::queryAccessibleInterface(countdown);
    ASSERT_NE(countdownIface, nullptr);
    EXPECT_EQ(countdownIface->text(QAccessible::Name), QStringLiteral("Time until the exam can be taken again"));
    EXPECT_EQ(countdownIface->text(QAccessible::Description), QStringLiteral("8 minutes 59 seconds left"));
}

TEST_F(ExamScreen, ClockEndedAttemptWithNothingChosenFails)
{
    const ContentEntry e = Exam(2, 50, 1, 0, true);
    screen.Show(e);
    screen.StartClicked();
    pending(0, 0);
    // A one-minute attempt needs 61 ticks, because the full time is written twice.
    for (int i = 0; i < 61; ++i)
        screen.AttemptTick();
    EXPECT_FALSE(screen.Active());
    EXPECT_TRUE(Shown(TimeOver()));
    EXPECT_EQ(Result()->text(), exam::ResultText(false, 0, 2));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].payload.size(), 13);

    // A new attempt hides the time-over line again and restarts the clock from the full time.
    screen.StartClicked();
    pending(0, 0);
    EXPECT_FALSE(Shown(TimeOver()));
    EXPECT_EQ(Clock()->text(), QStringLiteral("00:01:00"));
    EXPECT_EQ(screen.AttemptLeft(), 60);
    EXPECT_EQ(screen.Questions()[0]->Chosen(), -1);
}

TEST_F(ExamScreen, AlreadyPassedExamStartsAtOnceAndStoresNothing)
{
    const ContentEntry e = Exam(2, 100, 0, 30, /*online=*/true, /*passed=*/true);
    screen.Show(e);
    int passedSignals = 0;
    QObject::connect(&screen, &MExam::Passed, [&] { ++passedSignals; });
    const QLabel* rules = screen.widget()->findChild<QLabel*>(QStringLiteral("feature"));
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->text().contains(QChar(0xE004)));

    screen.StartClicked();
    // The exam is online, yet the server is not asked: an exam already passed has no wait to
    // enforce.
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(screen.Active());
    screen.EndClicked();  // fails
    EXPECT_TRUE(Shown(Start()));
    // The exam has a 30-minute wait, but failing after an earlier pass starts no countdown and
    // does not take the pass away.
    EXPECT_FALSE(Shown(Countdown()));
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(exam::ReadWaitReference(e.id), 0);
    EXPECT_TRUE(screen.Exam().passed);

    // Passing again reports nothing either.
    screen.StartClicked();
    Choose(0, 0);
    Choose(1, 0);
    screen.EndClicked();
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(passedSignals, 0);
}

TEST_F(ExamScreen, OnlineStartAsksTheServerFirst)
{
    const ContentEntry e = Exam(1, 100, 0, 5, /*online=*/true);
    screen.Show(e);

    // Transport error: the line shows, start stays available, nothing stored.
    screen.StartClicked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], e.id);
    EXPECT_TRUE(Start()->Busy());
    // A second click before the answer must not send a second question.
    screen.StartClicked();  // ignored while busy
    EXPECT_EQ(asked.size(), 1);
    // A nonzero code means that the answer cannot be used; the wait of 3600 that comes with it is
    // ignored.
    pending(99, 3600);
    EXPECT_FALSE(Start()->Busy());
    EXPECT_TRUE(Shown(Connection()));
    EXPECT_TRUE(Shown(Start()));
    EXPECT_FALSE(screen.Active());
    EXPECT_EQ(exam::ReadWaitReference(e.id), 0);

    // x-wait 3600: stored so that the local rule gives exactly an hour, countdown runs.
    screen.StartClicked();
    EXPECT_FALSE(Shown(Connection()));
    ASSERT_EQ(asked.size(), 2);
    pending(0, 3600);
    EXPECT_FALSE(screen.Active());
    EXPECT_FALSE(Shown(Start()));
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(3600));
    // The exam's own wait is 5 minutes. For the same rule to give 3600 seconds, the stored
    // reference has to lie 3300 seconds after the current time.
    EXPECT_EQ(exam::RemainingWait(e.wait, exam::ReadWaitReference(e.id), clock.now), 3600);

    // Reopened later, the stored reference decides without asking the server.
    clock.now += 600;
    screen.SetDataFolder(QString());
    screen.Show(e);
    EXPECT_EQ(asked.size(), 2);
    // 600 of the 3600 seconds have passed.
    EXPECT_EQ(Countdown()->text(), exam::CountdownText(3000));
}

TEST_F(ExamScreen, NegativeServerWaitStartsTheAttempt)
{
    const ContentEntry e = Exam(1, 100, 0, 5, /*online=*/true);
    screen.Show(e);
    screen.StartClicked();
    // A wait below zero counts as no wait and is not stored.
    pending(0, -20);
    EXPECT_TRUE(screen.Active());
    EXPECT_EQ(exam::ReadWaitReference(e.id), 0);
}

TEST_F(ExamScreen, LateServerAnswerForAnotherExamIsIgnored)
{
    const ContentEntry first = Exam(1, 100, 0, 0, true);
    const ContentEntry second = Exam(1, 100, 0, 0, true);
    screen.Show(first);
    screen.StartClicked();
    // The answer for the first exam is held back until the second one is on the screen. It must
    // not start an attempt there.
    ExamLinks::WaitAnswer late = std::move(pending);
    screen.Show(second);
    late(0, 0);
    EXPECT_FALSE(screen.Active());
    EXPECT_TRUE(Shown(Start()));
    EXPECT_FALSE(Start()->Busy());
}

TEST_F(ExamScreen, MissingServerLinkCountsAsConnectionFailure)
{
    // Empty links leave no function to ask with. The start must end in the connection message at
    // once, without calling the missing function or leaving the button busy.
    screen.SetLinks(ExamLinks{});
    screen.Show(Exam(1, 100, 0, 0, true));
    screen.StartClicked();
    EXPECT_FALSE(screen.Active());
    EXPECT_TRUE(Shown(Connection()));
    EXPECT_FALSE(Start()->Busy());
}

TEST_F(ExamScreen, ShowingTheSameExamAgainOnlyClearsChoices)
{
    const ContentEntry e = Exam(2, 100);
    screen.Show(e);
    const QWidget* content = screen.widget();
    // The pointers are kept to prove by identity that the second Show reuses the content instead
    // of building an equal one.
    const WQuestion* q0 = screen.Questions()[0];
    screen.StartClicked();
    Choose(0, 1);
    screen.EndClicked();
    ASSERT_EQ(Result()->text(), exam::ResultText(false, 0, 2));

    screen.hide();
    screen.Show(e);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.widget(), content);
    EXPECT_EQ(screen.Questions()[0], q0);
    EXPECT_EQ(screen.Questions()[0]->Chosen(), -1);
    EXPECT_EQ(Result()->text(), exam::ResultText(false, 0, 2));  // last result kept
}

TEST_F(ExamScreen, PageTakesTheDragGesture)
{
    screen.Show(Exam(1));
    // Kinetic scrolling by dragging: a scroller with its gesture grabbed on the viewport.
    EXPECT_TRUE(QScroller::hasScroller(screen.viewport()));
    EXPECT_NE(QScroller::grabbedGesture(screen.viewport()), Qt::GestureType(0));
}

TEST_F(ExamScreen, EveryRebuildShufflesAgain)
{
    const ContentEntry a = Exam(1), b = Exam(1);
    QSet<QVector<int>> orders;
    for (int i = 0; i < 40 && orders.size() < 2; ++i) {
        // Two exams take turns because showing the same one again would not rebuild its questions.
        // The loop stops as soon as two different orders were seen.
        screen.Show(i % 2 ? a : b);
        orders.insert(screen.Questions()[0]->Cells());
    }
    // 40 draws of one of 24 orders all alike would be a broken shuffle (chance 24^-39).
    EXPECT_GE(orders.size(), 2);
}

TEST(ExamQuestion, OptionsFillDistinctCellsOfTheGrid)
{
    Question q;
    q.id = examtest::Id('q');
    q.desc = QStringLiteral("why?");
    q.opts = QStringList{QStringLiteral("right"), QStringLiteral("wrong")};
    // Counts how often each of the four cells was used. Two options fill half the cells, so an
    // even shuffle misses a given cell in all 60 rounds with a chance of 2^-60.
    QVector<int> counts(4, 0);
    for (int i = 0; i < 60; ++i) {
        WQuestion w(3, q, QString());
        ASSERT_EQ(w.Cells().size(), 2);
        EXPECT_NE(w.Cells()[0], w.Cells()[1]);
        const auto* grid = qobject_cast<QGridLayout*>(w.findChild<QGroupBox*>(QStringLiteral("answers"))->layout());
        ASSERT_NE(grid, nullptr);
        for (int opt = 0; opt < 2; ++opt) {
            const int p = w.Cells()[opt];
            ++counts[p];
            // Cells are numbered row by row in two columns: cell 3 is row 1, column 1.
            QLayoutItem* item = grid->itemAtPosition(p / 2, p % 2);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->widget(), w.Group()->button(opt)->parentWidget());
        }
    }
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GT(counts[cell], 0) << "cell " << cell << " never used";
}

TEST(ExamQuestion, NumberAndOptionsShareTheFirstLineOfParagraphTexts)
{
    Question q;
    q.id = examtest::Id('p');
    q.desc = QStringLiteral("<p>Which lens?</p><p>Pick one.</p>");
    q.opts = QStringList{QStringLiteral("<p>wide</p>"), QStringLiteral("tele")};
    WQuestion w(7, q, QString());
    // The right-to-left mark in front makes the line run from right to left even when the text
    // starts with a digit or a Latin letter.
    const QChar mark(0x200F);
    QTextDocument text;
    // The label's HTML is parsed again so that paragraphs are counted as they are laid out. A
    // number put before the first <p> would become a paragraph of its own and give three blocks.
    text.setHtml(w.findChild<QLabel*>()->text());
    ASSERT_EQ(text.blockCount(), 2);
    EXPECT_EQ(text.begin().text(), mark + QStringLiteral("7. Which lens?"));
    QTextDocument option;
    option.setHtml(w.findChild<QLabel*>(QStringLiteral("answer"))->text());
    ASSERT_EQ(option.blockCount(), 1);
    EXPECT_EQ(option.begin().text(), mark + QStringLiteral("wide"));
}

TEST(ExamQuestion, TextsRadiosAndLabelClicks)
{
    Question q;
    q.id = examtest::Id('q');
    q.desc = QStringLiteral("<b>why</b>?");
    q.opts = QStringList{QStringLiteral("right"), QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3"),
                         QStringLiteral("a fifth option has no cell")};
    WQuestion w(4, q, QString());
    w.resize(600, 300);
    w.show();
    const QLabel* text = w.findChild<QLabel*>();
    EXPECT_EQ(text->text(), QStringLiteral("<div>") + QChar(0x200F) + QStringLiteral("4. <b>why</b>?</div>"));
    // The grid has four cells, so the fifth option gets no button.
    ASSERT_EQ(w.Group()->buttons().size(), 4);
    EXPECT_TRUE(w.Group()->exclusive());
    for (int i = 0; i < 4; ++i) {
        const auto* radio = qobject_cast<QRadioButton*>(w.Group()->button(i));
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(radio->text().isEmpty());
        EXPECT_EQ(radio->width(), 20);
    }
    const QList<QLabel*> answers = w.findChildren<QLabel*>(QStringLiteral("answer"));
    // Only the label of the right option, index 0, is named "answer". A rule for #answer can
    // therefore colour the right answers alone after a pass.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0]->text(), QStringLiteral("<div>") + QChar(0x200F) + QStringLiteral("right</div>"));

    Click(answers[0]);
    // A click on the text chooses nothing; the radio button has to be hit.
    EXPECT_EQ(w.Chosen(), -1);
    Click(w.Group()->button(2));
    EXPECT_EQ(w.Chosen(), 2);
    Click(w.Group()->button(0));
    EXPECT_EQ(w.Chosen(), 0);
    w.ClearChoice();
    EXPECT_EQ(w.Chosen(), -1);
    // An exclusive group does not let its checked button be unchecked directly. Whatever
    // ClearChoice does about that, the group must be exclusive again afterwards, or two options
    // could be chosen at once.
    EXPECT_TRUE(w.Group()->exclusive());
}

TEST(ExamQuestion, PictureScalesToWidth)
{
    QTemporaryDir dir;
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("p.png"))));

    LImage image(dir.filePath(QStringLiteral("p.png")));
    EXPECT_EQ(image.NaturalWidth(), 400);
    EXPECT_EQ(image.NaturalHeight(), 100);
    // Qt holds back the resize event of a hidden widget, so the image is shown before the resize
    // that sets its height.
    image.show();
    image.resize(301, 10);
    // Whole-number division: 301 * 100 / 400 gives 75.
    EXPECT_EQ(image.height(), 301 * 100 / 400);

    LImage broken(dir.filePath(QStringLiteral("missing.png")));
    EXPECT_EQ(broken.NaturalWidth(), 0);
    EXPECT_EQ(broken.minimumSize(), QSize(1, 1));
    broken.show();
    broken.resize(300, 40);
    // Without a natural width there is no ratio to apply, so the height stays as given.
    EXPECT_EQ(broken.height(), 40);

    // Only a plain file name becomes a picture; a path is ignored.
    Question q;
    q.opts = QStringList{QStringLiteral("a")};
    q.img = QStringLiteral("p.png");
    WQuestion with(1, q, dir.path());
    ASSERT_NE(with.findChild<LImage*>(QStringLiteral("image")), nullptr);
    EXPECT_EQ(with.findChild<LImage*>(QStringLiteral("image"))->NaturalWidth(), 400);
    q.img = QStringLiteral("../p.png");
    // Seen from sub, the path names the picture saved above. No picture widget may be made for it,
    // not even an empty one.
    WQuestion escaping(1, q, dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(escaping.findChild<LImage*>(QStringLiteral("image")), nullptr);
}

TEST(ExamButton, BusyIgnoresClicks)
{
    BLoad button(QStringLiteral("Start Exam"));
    button.resize(200, 40);
    button.show();
    int clicked = 0;
    QObject::connect(&button, &BLoad::Clicked, [&] { ++clicked; });
    Click(&button);
    EXPECT_EQ(clicked, 1);
    button.SetBusy(true);
    // The spinner shows the busy state and is hidden again when it ends; clicks made in between
    // are dropped, not saved up.
    EXPECT_FALSE(button.findChild<QWidget*>(QStringLiteral("spinner"))->isHidden());
    Click(&button);
    EXPECT_EQ(clicked, 1);
    button.SetBusy(false);
    EXPECT_TRUE(button.findChild<QWidget*>(QStringLiteral("spinner"))->isHidden());
    Click(&button);
    EXPECT_EQ(clicked, 2);
}

}  // namespace

namespace {

// Whether some pixel of `image` has exactly `colour`.
bool HasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb needs a format of 32 bits per pixel, so callers convert the
        // grabbed image first.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, leaving red, green and blue to compare.
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// The parts of the application style sheet that reach this screen in the player: the scrolled
// content is transparent over the white page, and radio indicators are round with an accent
// fill when checked.
class AppSheet {
public:
    AppSheet()
    {
        qApp->setStyleSheet(QStringLiteral(
            "QScrollArea {background: transparent}QScrollArea > QWidget > QWidget {background: transparent}"
            "QRadioButton::indicator {border: 2px solid #444; border-radius: 7px; background-color: #FFF; "
            "width: 10px; height: 10px}QRadioButton::indicator::checked {background-color: #00a693}"));
    }
    // The style sheet belongs to the whole application. Clearing it in the destructor keeps it
    // from later tests, even when a failed assertion leaves the test early.
    ~AppSheet() { qApp->setStyleSheet(QString()); }
};

// Renders the screen in three states to PNG (in the build folder, for a look by eye) and
// checks that the style sheets reached the pixels: white page, grey heading, purple buttons,
// the chosen options, the green answers after a pass.
TEST_F(ExamScreen, RendersStyledStates)
{
    AppSheet sheet;
    const QString folder = QStringLiteral(LUMBO_BINARY_DIR "/exam-shots");
    QDir().mkpath(folder);
    ContentEntry e = Exam(3, 60, 20, 90);
    e.name = QStringLiteral("Midterm Exam");
    e.preq = true;
    e.questions[0].desc = QStringLiteral("کدام گزینه درست است؟");
    // A picture wider than the page is scaled down to the width it gets, keeping its shape.
    QTemporaryDir data;
    QImage wide(1600, 400, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x80, 0xC0));
    ASSERT_TRUE(wide.save(data.filePath(QStringLiteral("wide.png"))));
    e.questions[1].img = QStringLiteral("wide.png");
    e.questions[1].opts.removeLast();  // three options leave one cell empty
    screen.SetDataFolder(data.path());
    screen.resize(900, 1000);
    screen.Show(e);
    // Lets pending layout and style work finish, so the picture shows the final state.
    QCoreApplication::processEvents();
    const QImage idle = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(idle.save(folder + QStringLiteral("/idle.png")));
    EXPECT_TRUE(HasColour(idle, qRgb(0xFF, 0xFF, 0xFF)));
    EXPECT_TRUE(HasColour(idle, qRgb(0xEE, 0xEE, 0xEE)));
    EXPECT_TRUE(HasColour(idle, qRgb(0x44, 0x00, 0x99)));

    screen.StartClicked();
    Choose(0, 0);
    // Two right answers of three are about 67 percent, enough for the mark of 60, so the third
    // question can stay open.
    Choose(1, 0);
    QCoreApplication::processEvents();
    const QImage running = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const LImage* picture = screen.widget()->findChild<LImage*>(QStringLiteral("image"));
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->width(), 100);
    // The picture's natural width of 1600 exceeds the page, so it must end up inside the viewport
    // with at least 40 pixels to spare.
    EXPECT_LE(picture->width(), screen.viewport()->width() - 40);
    // The height keeps the 4 to 1 shape, cut to a whole pixel.
    EXPECT_EQ(picture->height(), picture->width() * 400 / 1600);
    EXPECT_TRUE(HasColour(running, qRgb(0x20, 0x80, 0xC0)));
    ASSERT_TRUE(running.save(folder + QStringLiteral("/attempt.png")));
    EXPECT_FALSE(Clock()->isHidden());
    // This is the #098 of the answer rule written out in full. Seeing it before the end would give
    // the right options away.
    EXPECT_FALSE(HasColour(running, qRgb(0x00, 0x99, 0x88)));  // answers not revealed yet
    EXPECT_TRUE(HasColour(running, qRgb(0x00, 0xa6, 0x93)));   // chosen options

    screen.EndClicked();
    QCoreApplication::processEvents();
    const QImage passed = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(passed.save(folder + QStringLiteral("/passed.png")));
    // The same colour must be there once the exam is passed, which shows that the rule reached the
    // labels.
    EXPECT_TRUE(HasColour(passed, qRgb(0x00, 0x99, 0x88)));
}

}  // namespace
