// The main window controller on the offscreen platform with a real database: layout choice,
// keyboard map, speed warning, database error report, opening a course whose group is gone, and
// an exam passed on the window's exam screen.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSqlDatabase>
#include <QButtonGroup>
#include <QAbstractButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVariant>

#include <gtest/gtest.h>

#include "app/dialog.h"
#include "app/startup.h"
#include "app/win.h"
#include "exam/exam_screen.h"
#include "exam/question.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "server/error_overlay.h"
#include "support/library_fixtures.h"
#include "view/overlays.h"
#include "store/settings.h"
#include "support/temp_store.h"
#include "view/control_bar.h"
#include "view/player_screen.h"
#include "view/volume_control.h"

namespace {

QList<WDialog*> OpenDialogs()
{
    QList<WDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<WDialog*>(w); d && d->isVisible())
            out << d;
    return out;
}

// The message of a dialog: the label that is not its title line.
QString Message(WDialog* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().contains("<div>"))
            return label->text();
    return {};
}

void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

struct WinFixture : ::testing::Test {
    TempStore store;
    std::unique_ptr<Win> win;
    void SetUp() override
    {
        ASSERT_TRUE(store.ok());
        gSettings->SetLanguage("English");
        win = std::make_unique<Win>();
    }
    void TearDown() override
    {
        for (WDialog* d : OpenDialogs())
            delete d;
        win.reset();
    }
};

}  // namespace

TEST_F(WinFixture, WindowAndLayoutChoice)
{
    EXPECT_EQ(win->size(), QSize(900, 600));
    EXPECT_TRUE(win->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(win->Narrow(), 0);
    EXPECT_EQ(win->Sidebar()->width(), 350);
    EXPECT_GT(win->Sidebar()->x(), win->Screen()->x());   // beside the player, at its right

    win->resize(650, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(win->Narrow(), 1);
    EXPECT_GT(win->Sidebar()->y(), win->Screen()->y());   // below the player
    EXPECT_EQ(win->Sidebar()->width(), win->Screen()->width());

    win->resize(651, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(win->Narrow(), 0);
    EXPECT_EQ(win->Sidebar()->width(), 350);
}

TEST_F(WinFixture, SpeedKeysStopAtFourAndWarnOnce)
{
    WRate* rate = win->Screen()->Foot()->Rate();
    ASSERT_EQ(rate->Slider()->value(), 5);
    Key(win.get(), Qt::Key_BracketRight);
    EXPECT_EQ(gSettings->prate, 6);
    ASSERT_EQ(OpenDialogs().size(), 1);   // the speed warning, opened without blocking
    for (int i = 0; i < 30; ++i)
        Key(win.get(), Qt::Key_BracketRight);
    EXPECT_EQ(gSettings->prate, 35);   // 4.0x, the top of the range
    // Unacknowledged, the warning came back at every step above 1.0x.
    EXPECT_GT(OpenDialogs().size(), 1);
    for (WDialog* d : OpenDialogs())
        delete d;
    // "Understand" acknowledges it for good.
    Key(win.get(), Qt::Key_BracketLeft);
    const QList<WDialog*> dialogs = OpenDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    auto* understand = dialogs.first()->findChild<QPushButton*>();
    ASSERT_TRUE(understand);
    understand->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gSettings->pratea);
    Key(win.get(), Qt::Key_BracketRight);
    EXPECT_TRUE(OpenDialogs().isEmpty());
    // Stored only at close.
    QSqlQuery q(QSqlDatabase::database());
    q.exec("SELECT val FROM configs WHERE key = 'prate'");
    EXPECT_FALSE(q.next());
}

TEST_F(WinFixture, VolumeKeysAndWheelClampToRange)
{
    WGain* gain = win->Screen()->Foot()->Gain();
    Key(win.get(), Qt::Key_Up);
    EXPECT_EQ(gSettings->pgain, 51);
    for (int i = 0; i < 60; ++i)
        Key(win.get(), Qt::Key_Up);
    EXPECT_EQ(gain->Slider()->value(), 100);
    EXPECT_EQ(gSettings->pgain, 100);
    QWheelEvent horizontal(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    QApplication::sendEvent(win->Screen(), &horizontal);
    EXPECT_EQ(gSettings->pgain, 99);   // a purely horizontal wheel lowers it
}

TEST_F(WinFixture, DatabaseErrorReportText)
{
    QTranslator* english = InstallCatalogue("English");
    EXPECT_FALSE(win->DbError(QSqlError(), win.get()));
    EXPECT_TRUE(OpenDialogs().isEmpty());
    ASSERT_TRUE(win->DbError(QSqlError("D", "M", QSqlError::StatementError), win.get()));
    ASSERT_EQ(OpenDialogs().size(), 1);
    const QString text = Message(OpenDialogs().first());
    EXPECT_TRUE(text.contains("An error 2 occurred while accessing the database.")) << text.toStdString();
    EXPECT_TRUE(text.contains("M D")) << text.toStdString();
    for (WDialog* d : OpenDialogs())
        delete d;
    ASSERT_TRUE(win->DbError(QSqlError("", "M", QSqlError::ConnectionError), win.get()));
    const QString alone = Message(OpenDialogs().first());
    EXPECT_TRUE(alone.contains("</div>M</div>")) << alone.toStdString();
    QCoreApplication::removeTranslator(english);
    delete english;
}

TEST_F(WinFixture, CourseWithoutItsGroupEndsTheOpening)
{
    QSqlQuery q(QSqlDatabase::database());
    ASSERT_TRUE(q.exec("INSERT INTO courses (lid, cid, data, info, path) VALUES "
                       "(x'010101010101010101010101', x'020202020202020202020202', '[]', '{\"name\":\"Orphan\"}', '/tmp')"));
    win->Course(QByteArray::fromHex("010101010101010101010101"), QByteArray::fromHex("020202020202020202020202"));
    EXPECT_FALSE(win->CourseActive());
    EXPECT_TRUE(win->Sidebar()->isEnabled());
    EXPECT_EQ(win->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(OpenDialogs().isEmpty());
    // The screen is idle again: no loading ring over the logo.
    EXPECT_FALSE(win->Screen()->Load()->isVisible());
    EXPECT_TRUE(win->Screen()->Logo()->isVisible());
}

// A pass taken on the window's exam screen is recorded in the group's user record and unlocks
// the entries the exam guards at once.
TEST_F(WinFixture, ExamPassOnTheWindowIsRecordedAndUnlocks)
{
    const QString lid = "0a0a0a0a0a0a0a0a0a0a0a0a", cid = "0b0b0b0b0b0b0b0b0b0b0b0b";
    const QString examId = "0c0c0c0c0c0c0c0c0c0c0c0c", textId = "0d0d0d0d0d0d0d0d0d0d0d0d";
    const QByteArray content = QStringLiteral(
        R"([{"type":"exm","_id":"%1","name":"Gate","stat":1,"exam":{"time":0,"mark":50,"wait":0,"preq":1,"online":0},
            "items":[{"_id":"0e0e0e0e0e0e0e0e0e0e0e0e","desc":"Q?","opts":["right","wrong","wrong","wrong"]}]},
           {"type":"txt","_id":"%2","name":"Behind the gate","stat":1,"text":"<p>open</p>"}])")
                                   .arg(examId, textId).toUtf8();
    QTemporaryDir folder;
    ASSERT_TRUE(InsertGroup(lid, "t0k"));
    ASSERT_TRUE(InsertCourse(lid, cid, folder.path(), "{}", content));
    win->Course(QByteArray::fromHex(lid.toLatin1()), QByteArray::fromHex(cid.toLatin1()));
    ASSERT_TRUE(win->CourseActive());
    SCourse* outline = win->Sidebar()->Outline();
    WContent* gate = outline->Find(QByteArray::fromHex(examId.toLatin1()));
    WContent* text = outline->Find(QByteArray::fromHex(textId.toLatin1()));
    ASSERT_TRUE(gate && text);

    win->Open(text);
    EXPECT_TRUE(win->Screen()->Error()->isVisible());   // locked: error 5
    EXPECT_EQ(win->Current(), nullptr);

    win->Open(gate);
    auto* exam = qobject_cast<MExam*>(win->Screen()->ExamOverlay());
    ASSERT_TRUE(exam && exam->isVisible());
    exam->StartClicked();
    ASSERT_EQ(exam->Questions().size(), 1);
    exam->Questions()[0]->Group()->button(0)->click();
    exam->EndClicked();
    ASSERT_TRUE(exam->Exam().passed);

    QSqlQuery q(QSqlDatabase::database());
    q.prepare("SELECT user FROM groups WHERE lid = ?");
    q.addBindValue(QByteArray::fromHex(lid.toLatin1()));
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral(R"({"exams":["%1"]})").arg(examId));

    win->Open(text);
    EXPECT_EQ(win->Current(), text);
    EXPECT_FALSE(win->Screen()->Error()->isVisible());
    EXPECT_TRUE(win->Screen()->TextOverlay()->isVisible());
}
