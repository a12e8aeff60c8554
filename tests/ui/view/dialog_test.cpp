// WDialog: button order and sharing of the row, results of a blocking run, the order of close,
// deletion and action, body replacement, centring on the parent and dragging.
#include "app/startup.h"
#include "support/app_modal.h"
#include "view/dialog.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QList<QPushButton*> Buttons(QWidget* dialog)
{
    auto* row = dialog->findChild<QFrame*>(QStringLiteral("btns"));
    return row ? row->findChildren<QPushButton*>() : QList<QPushButton*>();
}

// Processes events until `done` holds or two seconds pass.
template <class F>
bool Until(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QTest::qWait(5);
    return done();
}

TEST(WDialog, ButtonsLeftToRightSharingTheRow)
{
    QPointer<WDialog> d = new WDialog;
    EXPECT_EQ(d->AddButton("First")->AddButton("Second"), d.data());
    d->SetText("Body");
    d->resize(400, d->height());
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    const QList<QPushButton*> b = Buttons(d);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0]->text(), "First");
    EXPECT_EQ(b[1]->text(), "Second");
    EXPECT_LT(b[0]->geometry().right(), b[1]->geometry().left());
    EXPECT_NEAR(b[0]->width(), b[1]->width(), 1);
    EXPECT_GE(b[0]->width() + b[1]->width() + 1, d->width() - 1);
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    delete d.data();
}

TEST(WDialog, BlockingRunResults)
{
    // A button without action rejects: 0.
    {
        QPointer<WDialog> d = new WDialog;
        d->AddButton("Close");
        d->SetText("DbErr.");
        WhenModalShown([](QWidget* w) { ASSERT_TRUE(w); Buttons(w).at(0)->click(); });
        EXPECT_EQ(d->exec(), 0);
        delete d.data();
    }
    // An action that accepts: 1, and it runs after the dialog closed with its deletion pending.
    {
        QPointer<WDialog> d = new WDialog;
        bool visibleInAction = true;
        WDialog* raw = d.data();
        d->AddButton("Select", [raw, &visibleInAction] {
            visibleInAction = raw->isVisible();
            raw->setResult(QDialog::Accepted);
        });
        WhenModalShown([](QWidget* w) { ASSERT_TRUE(w); Buttons(w).at(0)->click(); });
        EXPECT_EQ(d->exec(), 1);
        EXPECT_FALSE(visibleInAction);
        // Deletion was scheduled by the press: the dialog goes once events run.
        EXPECT_TRUE(Until([&] { return d.isNull(); }));
    }
}

TEST(WDialog, EscapeRejectsWithoutDeleting)
{
    QWidget parent;
    QPointer<WDialog> d = new WDialog(&parent);
    d->AddButton("Ok");
    WhenModalShown([](QWidget* w) { ASSERT_TRUE(w); QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(d->exec(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
    ASSERT_FALSE(d.isNull());
    EXPECT_FALSE(d->isVisible());
}

TEST(WDialog, ButtonPressDeletesAParentedDialogAndRunsItsAction)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    QPointer<WDialog> d = new WDialog(&parent);
    int runs = 0;
    d->AddButton("Cancel")->AddButton("Delete", [&runs] { ++runs; });
    d->SetText("Are you sure?", true);
    ASSERT_TRUE(d->isVisible());
    Buttons(d).at(1)->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Until([&] { return d.isNull(); }));
}

TEST(WDialog, TitleTextAndWidgetBodies)
{
    WDialog d;
    auto* head = d.findChild<QLabel*>(QStringLiteral("head"));
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->isHidden());
    d.SetTitle("LumboPlayer Language");
    EXPECT_FALSE(head->isHidden());
    EXPECT_EQ(head->text(), "LumboPlayer Language");

    d.SetText("first");
    auto labels = d.findChildren<QLabel*>();
    QLabel* first = nullptr;
    for (QLabel* l : labels)
        if (l->text() == "<div>first</div>")
            first = l;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->wordWrap());
    EXPECT_EQ(first->minimumHeight(), 80);
    EXPECT_EQ(d.minimumWidth(), 330);

    // A new body takes the old one's place in the column: head, body, buttons.
    auto* body = new QWidget;
    d.SetWidget(body);
    auto* column = d.layout();
    ASSERT_EQ(column->count(), 3);
    EXPECT_EQ(column->itemAt(0)->widget(), head);
    EXPECT_EQ(column->itemAt(1)->widget(), body);
    EXPECT_EQ(column->itemAt(2)->widget(), d.findChild<QFrame*>(QStringLiteral("btns")));
    EXPECT_EQ(column->indexOf(first), -1);
    EXPECT_EQ(first->parent(), &d);  // taken out, not deleted
}

TEST(WDialog, CentredOnParentWindowAsShownAndAsTallAsItsText)
{
    // The program's look: its fonts and style sheet decide how tall the message is.
    LoadAppResources();
    AddResourceFonts();
    InstallTheme();
    QWidget top;
    top.setGeometry(100, 80, 900, 600);
    auto* inner = new QWidget(&top);
    inner->setGeometry(10, 10, 50, 50);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    const QPoint topCentre = top.mapToGlobal(QPoint(top.width() / 2, top.height() / 2));
    auto centreOf = [](QWidget* w) { return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)); };

    // The size a dialog has when it is built is not the size it shows with: a long message
    // fixes its height only once it is open.
    QPointer<WDialog> d = new WDialog(inner);
    d->AddButton("Cancel")->AddButton("Reset");
    d->SetText(QString("A message long enough to wrap over several lines of the dialog. ").repeated(4), true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_GT(d->height(), 150);
    EXPECT_TRUE(Until([&] { return (centreOf(d) - topCentre).manhattanLength() <= 1; }))
        << "dialog centre " << centreOf(d).x() << "," << centreOf(d).y();

    // Its height is the message's at the width it shows with, plus the button row: no line cut.
    // (The row is as tall as the program's font makes it.)
    QLabel* message = nullptr;
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->text().contains("long enough"))
            message = l;
    ASSERT_TRUE(message);
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    auto* row = d->findChild<QFrame*>(QStringLiteral("btns"));
    EXPECT_EQ(row->geometry().bottom(), d->height() - 1);
    EXPECT_EQ(message->geometry().bottom() + 1, row->y());

    // Dragged by the user, it stays where it was put when it grows.
    d->move(d->pos() + QPoint(-40, 30));
    QWindow* win = d->windowHandle();
    ASSERT_TRUE(win);
    QTest::mousePress(win, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(win, QPoint(30, 25));
    QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(30, 25));
    const QPoint placed = d->pos();
    d->setFixedHeight(d->height() + 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->pos(), placed);
    delete d.data();
    qApp->setStyleSheet(QString());
}

TEST(WDialog, LeftDragOnTheBodyMovesRightDragDoesNot)
{
    WDialog d;
    d.SetText("drag me");
    d.move(200, 200);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QPoint start = d.pos();
    // Pressed on the message label, as a user would: the events travel the normal delivery
    // path (QTest goes through the window), so a child that swallows them breaks the drag.
    QLabel* body = nullptr;
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text().contains("drag me"))
            body = l;
    ASSERT_TRUE(body);
    // Window coordinates of a point on the label; the window moves with the dialog, so the
    // same local point after a move means the pointer travelled with it.
    QWindow* win = d.windowHandle();
    ASSERT_TRUE(win);
    const QPoint p = body->mapTo(&d, QPoint(25, 25));

    QTest::mousePress(win, Qt::RightButton, {}, p);
    QTest::mouseMove(win, p + QPoint(30, 20));
    QTest::mouseRelease(win, Qt::RightButton, {}, p + QPoint(30, 20));
    EXPECT_EQ(d.pos(), start);

    QTest::mousePress(win, Qt::LeftButton, {}, p);
    QTest::mouseMove(win, p + QPoint(30, 20));
    EXPECT_EQ(d.pos(), start + QPoint(30, 20));
    QTest::mouseRelease(win, Qt::LeftButton, {}, p);
    const QPoint after = d.pos();
    QTest::mouseMove(win, p + QPoint(40, 40));  // no button held: no drag
    EXPECT_EQ(d.pos(), after);
}

}  // namespace
