// Real pointer clicks on the exam screen: radios, labels and the start button, through the
// page's kinetic-scrolling gesture filter. The case runs this binary again on a private Xvfb,
// driven by xdotool, so no other test moves the same pointer.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "exam/load_button.h"
#include "exam/question.h"
#include "support/exam_fixtures.h"
#include "support/private_display.h"
#include "support/wait.h"

namespace {

TEST(ExamPointer, RadiosChooseLabelsDoNotAndStartWorks)
{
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
    ASSERT_TRUE(ClickOn(start));
    ASSERT_TRUE(WaitFor([&] { return screen.Active(); }));
    QCoreApplication::processEvents();

    WQuestion* first = screen.Questions()[0];
    WQuestion* second = screen.Questions()[1];
    QLabel* answerLabel = first->findChild<QLabel*>(QStringLiteral("answer"));
    ASSERT_NE(answerLabel, nullptr);
    ASSERT_TRUE(ClickOn(answerLabel));
    ASSERT_TRUE(ClickOn(second->Group()->button(2)));
    ASSERT_TRUE(WaitFor([&] { return second->Chosen() == 2; }));
    // The label click came first and was handled by now: it chose nothing.
    EXPECT_EQ(first->Chosen(), -1);

    ASSERT_TRUE(ClickOn(first->Group()->button(0)));
    ASSERT_TRUE(WaitFor([&] { return first->Chosen() == 0; }));
}

}  // namespace
