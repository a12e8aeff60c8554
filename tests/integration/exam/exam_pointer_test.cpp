// Real pointer clicks on the exam screen: radios, labels and the start button, through the
// page's kinetic-scrolling gesture filter. The case runs this binary again on a private Xvfb,
// driven by xdotool, so no other test moves the same pointer. Skipped when Xvfb or xdotool is
// missing.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "exam/load_button.h"
#include "exam/question.h"
#include "support/exam_fixtures.h"
#include "support/wait.h"

namespace {

const char kChildMarker[] = "LUMBO_EXAM_POINTER_CHILD";

// Moves the X pointer to the middle of `w` and clicks the left button there.
bool ClickOnScreen(QWidget* w)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    const int rc = QProcess::execute(QStringLiteral("xdotool"),
                                     {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                      QStringLiteral("click"), QStringLiteral("1")});
    return rc == 0;
}

// In the parent: runs the test `name` of this binary on a fresh Xvfb and reports its output.
// Returns true when the child ran it and it passed. In the child: false, the body runs.
bool RanOnPrivateDisplay(const char* name)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        return false;
    // -displayfd picks a free display and writes its number once the server accepts clients.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(15000)) {
        ADD_FAILURE() << "Xvfb did not start";
        return true;
    }
    const QByteArray display = xvfb.readAllStandardOutput().trimmed();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(name)});
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    EXPECT_TRUE(finished) << "child did not finish";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped or filtered-out child also exits 0; only a run that passed counts.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    return true;
}

bool ToolsMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

TEST(ExamPointer, RadiosChooseLabelsDoNotAndStartWorks)
{
    if (!qEnvironmentVariableIsSet(kChildMarker) && ToolsMissing())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    if (RanOnPrivateDisplay("ExamPointer.RadiosChooseLabelsDoNotAndStartWorks"))
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    examtest::OpenTestDatabase();

    examtest::FakeClock clock;
    MExam screen(nullptr, &clock);
    screen.setGeometry(40, 40, 700, 800);
    ContentEntry e = examtest::MakeExam(2);
    exam::WriteWaitReference(e.id, 0);
    screen.Show(e);
    ASSERT_TRUE(WaitFor([&] { return screen.windowHandle() && screen.windowHandle()->isExposed(); }));

    BLoad* start = screen.widget()->findChild<BLoad*>(QStringLiteral("start"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(ClickOnScreen(start));
    ASSERT_TRUE(WaitFor([&] { return screen.Active(); }));
    QCoreApplication::processEvents();

    WQuestion* first = screen.Questions()[0];
    WQuestion* second = screen.Questions()[1];
    QLabel* answerLabel = first->findChild<QLabel*>(QStringLiteral("answer"));
    ASSERT_NE(answerLabel, nullptr);
    ASSERT_TRUE(ClickOnScreen(answerLabel));
    ASSERT_TRUE(ClickOnScreen(second->Group()->button(2)));
    ASSERT_TRUE(WaitFor([&] { return second->Chosen() == 2; }));
    // The label click came first and was handled by now: it chose nothing.
    EXPECT_EQ(first->Chosen(), -1);

    ASSERT_TRUE(ClickOnScreen(first->Group()->button(0)));
    ASSERT_TRUE(WaitFor([&] { return first->Chosen() == 0; }));
}

}  // namespace
