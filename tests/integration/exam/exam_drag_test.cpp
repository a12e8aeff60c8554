// Kinetic scrolling of the exam page by dragging with the left button, with real pointer input
// under an X server (Xvfb + xdotool). Its own process on purpose: in a process that already
// had another flick-scrolled window, Qt's gesture filter sometimes misses the drag, which would
// hide what this checks. Needs DISPLAY (the test script starts Xvfb); skipped otherwise.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include "exam/exam_screen.h"
#include "exam/exam_store.h"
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

}  // namespace

namespace {

TEST(ExamDrag, DraggingScrollsThePage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (DISPLAY); platform is " << QGuiApplication::platformName().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    examtest::OpenTestDatabase();

    examtest::FakeClock clock;
    MExam screen(nullptr, &clock);
    screen.setGeometry(40, 40, 600, 400);
    ContentEntry e = examtest::MakeExam(20);
    e.id = examtest::Id('D');
    exam::WriteWaitReference(e.id, 0);
    screen.Show(e);
    screen.StartClicked();
    ASSERT_TRUE(WaitUntil([&] { return screen.windowHandle() && screen.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    ASSERT_GT(screen.verticalScrollBar()->maximum(), 0);
    ASSERT_EQ(screen.verticalScrollBar()->value(), 0);

    // Press on the page, pull it up by 250 pixels in steps paced like a hand (the gesture
    // recogniser reads speed from event times; instant jumps look like no drag at all), release.
    // In the page margin, clear of any radio button (a button takes the press itself).
    const QPoint from = screen.viewport()->mapToGlobal(QPoint(10, 350));
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int dy = 25; dy <= 250; dy += 25)
        args << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
             << QString::number(from.x()) << QString::number(from.y() - dy);
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0);
    EXPECT_TRUE(WaitUntil([&] { return screen.verticalScrollBar()->value() > 50; }))
        << "value " << screen.verticalScrollBar()->value() << " at " << from.x() << "," << from.y() << " window "
        << screen.geometry().x() << "," << screen.geometry().y();
}

}  // namespace
