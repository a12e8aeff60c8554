// The main window controller on the offscreen platform with a real database: layout choice,
// keyboard map, speed warning, database error report, opening a course whose group is gone, and
// an exam passed on the window's exam screen, deleting files that the scheduled download is
// fetching, and a package folder dropped while a course is open.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/win.h"
#include "downloads/download_list.h"
#include "downloads/scheduled_downloader.h"
#include "exam/exam_screen.h"
#include "exam/question.h"
#include "library/course_add.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "store/settings.h"
#include "support/library_fixtures.h"
#include "support/serve_process.h"
#include "support/temp_store.h"
#include "support/test_container.h"
#include "support/view_helpers.h"
#include "view/control_bar.h"
#include "view/dialog.h"
#include "view/error_overlay.h"
#include "view/overlays.h"
#include "view/player_screen.h"
#include "view/volume_control.h"
#include "support/wait.h"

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

    win->Open(text->entry);
    EXPECT_TRUE(win->Screen()->Error()->isVisible());   // locked: error 5
    EXPECT_EQ(win->Current(), nullptr);

    win->Open(gate->entry);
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

    win->Open(text->entry);
    EXPECT_EQ(win->Current(), text);
    EXPECT_FALSE(win->Screen()->Error()->isVisible());
    EXPECT_TRUE(win->Screen()->TextOverlay()->isVisible());
}

// "Delete File" on an entry and "Delete Files" on its course while the scheduled download
// fetches that very file: the job is stopped before the file goes, so nothing is written into
// a deleted file. After "Delete File" the entry's queued row goes too (the user deleted the
// lesson; fetching it again at once would undo that); after "Delete Files" the row, still
// queued, fetches the file anew from zero.
TEST_F(WinFixture, DeletingAFileBeingFetchedStopsItsScheduledDownloadFirst)
{
    const QByteArray lid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
    const QByteArray cid = QByteArray::fromHex("1f1e1d1c1b1a191817161514");
    const QByteArray mid = QByteArray::fromHex("c0ffee00112233445566778a");
    const QByteArray bytes = TestContainer(600000, 21);  // a file the queue takes as complete
    for (const bool wholeCourse : {false, true}) {
        SCOPED_TRACE(wholeCourse ? "Delete Files" : "Delete File");
        QTemporaryDir media, course;
        PlaceMediaFile(media.path(), lid, cid, QString::fromLatin1(mid.toHex()), bytes);
        ServeProcess serve;
        ServeProcess::Config config;
        config.media = media.path();
        config.listen = "::1";
        // The first transfer is slow enough to be caught in the middle.
        config.faults = R"([{"kind": "download", "times": 1, "rate": 60000}])";
        ASSERT_TRUE(serve.Start(config)) << serve.error().toStdString();
        TrustTestCa(serve.certificates().caFile);

        QSqlQuery q(QSqlDatabase::database());
        q.exec("DELETE FROM courses");
        q.exec("DELETE FROM groups");
        q.prepare("INSERT INTO groups (lid, info, user, token) VALUES (?, '{}', '{}', 'fedcba9876543210fedcba9876543210')");
        q.addBindValue(lid);
        ASSERT_TRUE(q.exec());
        q.prepare("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, ?, '{\"name\": \"Course\"}', ?, 1)");
        q.addBindValue(lid);
        q.addBindValue(cid);
        q.addBindValue(QStringLiteral(R"([{"type": "vid", "_id": "%1", "name": "Lesson", "stat": 1, "cdn": [1, 0],
                                           "size": [%2, 0]}])").arg(QString::fromLatin1(mid.toHex())).arg(bytes.size()));
        q.addBindValue(course.path());
        ASSERT_TRUE(q.exec());

        auto* downloads = qobject_cast<SDownloads*>(win->Sidebar()->Downloads());
        ASSERT_NE(downloads, nullptr);
        downloads->SetDownloadDomainForTest(serve.domain());
        downloads->SetClockForTest([] { return QDateTime(QDate(2026, 3, 10), QTime(3, 0)); });
        downloads->Worker()->SetRetryDelayForTest(50);
        downloads->SetWindow(1, 5);
        downloads->Add(lid, cid, mid, false, bytes.size(), "Lesson");
        ASSERT_EQ(downloads->Rows().size(), 1);

        const QString file = course.filePath(QString::fromLatin1(mid.toHex()) + ".vexa");
        ASSERT_TRUE(WaitFor([&] { return QFileInfo(file).size() >= 60000; }, 20000));
        ASSERT_TRUE(downloads->Worker()->Busy());
        if (wholeCourse) {
            win->Sidebar()->ShowCourses();
            ASSERT_EQ(win->Sidebar()->Courses()->Cards().size(), 1);
            win->Sidebar()->Courses()->Cards()[0]->DeleteFiles();
        } else {
            win->Course(lid, cid);
            ASSERT_EQ(win->Sidebar()->Outline()->Entries().size(), 1);
            // The outline's "Delete File", confirmed.
            Q_EMIT win->Sidebar()->DeleteRequested(win->Sidebar()->Outline()->Entries()[0]->entry.id);
        }
        EXPECT_FALSE(downloads->Worker()->Busy()) << "the job let go of the file before it went";
        EXPECT_FALSE(QFile::exists(file));
        if (!wholeCourse) {
            EXPECT_TRUE(downloads->Rows().isEmpty()) << "the deleted lesson is still queued";
            QSqlQuery rows("SELECT COUNT(*) FROM downloads");
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(rows.value(0).toInt(), 0);
            // With no row left, nothing can fetch it again: the queue goes idle.
            QCoreApplication::processEvents();
            EXPECT_FALSE(downloads->Worker()->Busy());
            EXPECT_FALSE(QFile::exists(file));
            win->CloseCourse();
            continue;
        }

        ASSERT_TRUE(WaitFor([&] { return downloads->Rows().isEmpty(); }, 30000));
        QFile local(file);
        ASSERT_TRUE(local.open(QIODevice::ReadOnly)) << "the row completed with nothing on disk";
        EXPECT_TRUE(local.readAll() == bytes);
        ASSERT_TRUE(serve.WaitForRequests(2, 5000));
        int fromZero = 0;
        for (const QJsonObject& request : serve.Requests())
            fromZero += request["bytes"].toDouble() == 0.0 ? 1 : 0;
        EXPECT_GE(fromZero, 2) << "fetched anew from zero";
    }
}

// A package folder dropped on the window while a course is open — the sidebar hidden (a lesson
// watched full width) or shown — is refused with a message: the open course stays open and
// usable, its outline stays, and nothing is added.
TEST_F(WinFixture, APackageDroppedWhileACourseIsOpenIsRefusedAndTheCourseStaysUsable)
{
    const QString lid = "0a0a0a0a0a0a0a0a0a0a0a0a", cid = "0b0b0b0b0b0b0b0b0b0b0b0b";
    const QString textId = "0d0d0d0d0d0d0d0d0d0d0d0d";
    QTemporaryDir folder, packages;
    ASSERT_TRUE(InsertGroup(lid, "0123456789abcdef0123456789abcdef"));
    ASSERT_TRUE(InsertCourse(lid, cid, folder.path(), R"({"name": "Open"})",
                             QStringLiteral(R"([{"type":"txt","_id":"%1","name":"Notes","stat":1,"text":"<p>notes</p>"}])")
                                 .arg(textId)
                                 .toUtf8()));
    // A good package of another course.
    const QString pkg = packages.filePath("other");
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"package.json", R"({"lid": "1c1c1c1c1c1c1c1c1c1c1c1c", "cid": "1d1d1d1d1d1d1d1d1d1d1d1d", "sync": 1})"},
             {"token", "fedcba9876543210fedcba9876543210"},
             {"info.json", R"({"name": "Dropped"})"},
             {"content.json", "[]"}}) {
        QDir().mkpath(pkg);
        QFile f(pkg + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    DialogRecorder dialogs;
    win->show();
    win->Course(QByteArray::fromHex(lid.toLatin1()), QByteArray::fromHex(cid.toLatin1()));
    ASSERT_TRUE(win->CourseActive());
    WSide* side = win->Sidebar();
    for (const bool sidebarShown : {false, true}) {
        SCOPED_TRACE(sidebarShown ? "sidebar shown" : "sidebar hidden");
        if (side->isHidden() == sidebarShown)
            win->Screen()->SideButton()->click();
        ASSERT_EQ(!side->isHidden(), sidebarShown);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(pkg)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &drop);
        ASSERT_TRUE(WaitFor([&] { return !side->Adder()->Busy(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.lastText(), "Close Course First.");   // the key: no catalogue here
        EXPECT_TRUE(win->CourseActive());
        EXPECT_TRUE(side->Outline()->isVisibleTo(side)) << "the outline gave way to the course list";
        EXPECT_FALSE(side->Courses()->isVisibleTo(side));
        WContent* text = side->Outline()->Find(QByteArray::fromHex(textId.toLatin1()));
        ASSERT_NE(text, nullptr);
        win->Open(text->entry);
        EXPECT_EQ(win->Current(), text);
        EXPECT_TRUE(win->Screen()->TextOverlay()->isVisible());
        win->StopItem(Win::ItemStop::ToIdle);
    }
    QSqlQuery count("SELECT COUNT(*) FROM courses");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
    win->CloseCourse();
    EXPECT_TRUE(side->Courses()->isVisibleTo(side));
}
