// Real pointer clicks on the exam screen under an X server (Xvfb + xdotool): the page scrolls
// kinetically by dragging, so clicks pass through a gesture filter before they reach the
// buttons. Needs DISPLAY (the test script starts Xvfb); skipped otherwise.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "exam/load_button.h"
#include "exam/question.h"
#include "support/exam_fixtures.h"

namespace {

template <typename Pred>
bool WaitUntil(Pred done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Moves the X pointer to the middle of `w` and clicks the left button there.
bool ClickOnScreen(QWidget* w)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    const int rc = QProcess::execute(QStringLiteral("xdotool"),
                                     {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                      QStringLiteral("click"), QStringLiteral("1")});
    return rc == 0;
}

TEST(ExamClicks, RadiosChooseLabelsDoNotAndStartWorks)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (DISPLAY); platform is " << QGuiApplication::platformName().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    examtest::OpenTestDatabase();

    examtest::FakeClock clock;
    MExam screen(nullptr, &clock);
    screen.setGeometry(40, 40, 700, 800);
    ContentEntry e = examtest::MakeExam(2);
    exam::WriteWaitReference(e.id, 0);
    screen.Show(e);
    ASSERT_TRUE(WaitUntil([&] { return screen.windowHandle() && screen.windowHandle()->isExposed(); }));

    BLoad* start = screen.widget()->findChild<BLoad*>(QStringLiteral("start"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(ClickOnScreen(start));
    ASSERT_TRUE(WaitUntil([&] { return screen.Active(); }));
    QCoreApplication::processEvents();

    WQuestion* first = screen.Questions()[0];
    WQuestion* second = screen.Questions()[1];
    QLabel* answerLabel = first->findChild<QLabel*>(QStringLiteral("answer"));
    ASSERT_NE(answerLabel, nullptr);
    ASSERT_TRUE(ClickOnScreen(answerLabel));
    ASSERT_TRUE(ClickOnScreen(second->Group()->button(2)));
    ASSERT_TRUE(WaitUntil([&] { return second->Chosen() == 2; }));
    // The label click came first and was handled by now: it chose nothing.
    EXPECT_EQ(first->Chosen(), -1);

    ASSERT_TRUE(ClickOnScreen(first->Group()->button(0)));
    ASSERT_TRUE(WaitUntil([&] { return first->Chosen() == 0; }));
}

}  // namespace
