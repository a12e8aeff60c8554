// Adding a course from the interface against a real database file and real package folders:
// the empty library's button and the list's menus reach the folder chooser, a dropped folder
// is taken, files are copied while the interface keeps running and a progress dialog shows,
// the new course is listed and reported for opening, and refused packages change nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

#include "app/startup.h"
#include "library/content.h"
#include "library/course_add.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "support/app_modal.h"
#include "support/fifo_release.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "support/temp_store.h"
#include "support/test_files.h"
#include "support/view_helpers.h"
#include "support/wait.h"
#include "view/dialog.h"

namespace {

const QString kLid = QStringLiteral("5f3c0a1b2c3d4e5f60718293");
const QString kCid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kMedia = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A package with `megabytes` of media (a real packed lesson, padded after its last packet), so
// that copying takes many pieces.
void MakePackage(const QString& dir, int sync, int megabytes, const QString& token = "0123456789abcdef0123456789abcdef")
{
    QString error;
    const QString fixture = MediaFixture("tone_440_5s", &error);
    ASSERT_FALSE(fixture.isEmpty()) << error.toStdString();
    QByteArray lesson = ReadAll(fixture);
    lesson.append(QByteArray((megabytes << 20) - lesson.size(), 'v'));
    QDir(dir).removeRecursively();
    WriteTestFile(dir + "/package.json", QStringLiteral(R"({"lid": "%1", "cid": "%2", "sync": %3})").arg(kLid, kCid).arg(sync).toUtf8());
    WriteTestFile(dir + "/token", token.toUtf8() + "\n");
    WriteTestFile(dir + "/info.json", R"({"name": "Added From A Stick", "desc": "<p>Brought on a USB stick.</p>"})");
    WriteTestFile(dir + "/content.json",
          QStringLiteral(R"([{"type": "vid", "_id": "%1", "name": "Lesson", "stat": 1, "size": [%2, 0], "cdn": [1], "time": 60000}])")
              .arg(kMedia)
              .arg(lesson.size())
              .toUtf8());
    WriteTestFile(dir + "/media/" + kMedia + ".vexa", lesson);
    WriteTestFile(dir + "/media/data/cover.png", "png");
}

int Courses()
{
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM courses"));
    return q.next() ? q.value(0).toInt() : -1;
}

QString CourseFolder(const TempStore& store)
{
    return QDir(store.folder()).filePath("courses/" + kLid + "/" + kCid);
}

struct CourseAdd : ::testing::Test {
    TempStore store;
    QTemporaryDir packages;
    QString pkg;
    std::unique_ptr<WSide> side;
    std::unique_ptr<QTranslator> english;

    void SetUp() override
    {
        ASSERT_TRUE(store.ok());
        LoadAppResources();
        english.reset(InstallCatalogue("English"));
        pkg = packages.filePath("course");
        side = std::make_unique<WSide>();
        side->resize(350, 600);
        side->show();
    }
    void TearDown() override
    {
        side.reset();
        QCoreApplication::removeTranslator(english.get());
    }
    void Drop(QEvent::Type type, const QString& path, bool* accepted)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QWidget* window = side->window();
        if (type == QEvent::Drop) {
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &drop);
            *accepted = drop.isAccepted();
        } else {
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &enter);
            *accepted = enter.isAccepted();
        }
    }
};

}  // namespace

TEST_F(CourseAdd, CopiesWhileTheInterfaceRunsThenListsAndReportsTheCourse)
{
    MakePackage(pkg, 3, 24);
    ASSERT_TRUE(side->EmptyNotice()->isVisible());
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    ASSERT_TRUE(side->AddCourse(pkg));
    // The call came back before the copy could be finished: the end is handled in the event
    // loop, so the adder is busy and its progress dialog is up.
    EXPECT_TRUE(side->Adder()->Busy());
    WDialog* dialog = side->Adder()->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* bar = dialog->findChild<QProgressBar*>("importProgress");
    ASSERT_NE(bar, nullptr);
    // The bar measures the copy once the package was read; the dialog goes once it is stored.
    int highest = 0, changes = 0, full = -1;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        highest = std::max(highest, v);
        full = bar->maximum();
        ++changes;
    });
    EXPECT_FALSE(side->AddCourse(pkg)) << "one package at a time";

    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));
    EXPECT_GT(full, 0);
    EXPECT_EQ(highest, full);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(added[0][0].toByteArray(), IdFromText(kLid));
    EXPECT_EQ(added[0][1].toByteArray(), IdFromText(kCid));
    EXPECT_FALSE(side->Adder()->Busy());
    EXPECT_TRUE(WaitFor([&] { return side->Adder()->ProgressDialog() == nullptr; }));
    // Listed before it is opened, the empty notice gone.
    EXPECT_FALSE(side->EmptyNotice()->isVisible());
    ASSERT_EQ(side->Courses()->Cards().size(), 1);
    EXPECT_EQ(side->Courses()->Cards()[0]->name, "Added From A Stick");
    EXPECT_EQ(QFileInfo(CourseFolder(store) + "/" + kMedia + ".vexa").size(), qint64(24) << 20);
    EXPECT_TRUE(QFile::exists(CourseFolder(store) + "/data/cover.png"));
}

TEST_F(CourseAdd, CancelStopsTheCopyAndStoresNothing)
{
    MakePackage(pkg, 3, 64);
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    QSignalSpy failed(side->Adder(), &CourseAdder::Failed);
    ASSERT_TRUE(side->AddCourse(pkg));
    WDialog* dialog = side->Adder()->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Cancel");
    buttons[0]->click();
    ASSERT_TRUE(WaitFor([&] { return !side->Adder()->Busy(); }, 60000));
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(failed.count(), 0) << "a cancel needs no message";
    EXPECT_EQ(Courses(), 0);
    EXPECT_FALSE(QDir(CourseFolder(store)).exists());
    EXPECT_TRUE(side->EmptyNotice()->isVisible());
}

TEST_F(CourseAdd, ADroppedPackageFolderIsAddedOnlyWhileNoCourseIsOpen)
{
    MakePackage(pkg, 3, 1);
    DialogRecorder dialogs;
    bool open = false;
    side->SetCourseOpen([&open] { return open; });
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    bool accepted = true;
    // A file is no package folder.
    Drop(QEvent::DragEnter, pkg + "/token", &accepted);
    EXPECT_FALSE(accepted);
    Drop(QEvent::DragEnter, pkg, &accepted);
    EXPECT_TRUE(accepted);
    Drop(QEvent::Drop, pkg, &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));
    EXPECT_EQ(Courses(), 1);

    // With a course open — whatever the sidebar shows — a drop is refused with a message.
    MakePackage(pkg, 4, 1);
    open = true;
    for (const bool outlineShown : {true, false}) {
        SCOPED_TRACE(outlineShown ? "outline shown" : "sidebar showing the course list");
        if (outlineShown)
            side->ShowCourse(CourseFolder(store), QJsonObject(), QJsonArray(), QJsonObject());
        else
            side->ShowCourses();
        const int before = dialogs.count();
        Drop(QEvent::DragEnter, pkg, &accepted);
        Drop(QEvent::Drop, pkg, &accepted);
        EXPECT_FALSE(side->Adder()->Busy());
        ASSERT_EQ(dialogs.count(), before + 1);
        EXPECT_EQ(dialogs.lastText(), "Close the open course before adding another one.");
    }
    EXPECT_EQ(added.count(), 1);
    QSqlQuery sync("SELECT sync FROM courses");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.value(0).toInt(), 3);
}

// Hostile, damaged and unwanted packages: the package is read off the interface thread (Add
// returns at once, even on a FIFO), each ends with a message that says why, and nothing changes
// in the library's folder or database.
TEST_F(CourseAdd, RefusedPackagesSayWhyAndChangeNothing)
{
    DialogRecorder dialogs;
    QSignalSpy failed(side->Adder(), &CourseAdder::Failed);
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    MakePackage(pkg, 5, 1);
    ASSERT_TRUE(side->AddCourse(pkg));
    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));
    const QString folder = CourseFolder(store);
    const QByteArray stored = ReadAll(folder + "/" + kMedia + ".vexa");
    ASSERT_FALSE(stored.isEmpty());

    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message;   // the dialog's first sentence
        const char* detail;    // and the cause it names
    } cases[] = {
        {"package.json is a FIFO", [&] {
             MakePackage(pkg, 6, 1);
             QFile::remove(pkg + "/package.json");
             ASSERT_EQ(::mkfifo(QFile::encodeName(pkg + "/package.json").constData(), 0600), 0);
         }, "This folder is not a course package, or the package is damaged.", "package.json is not a regular file"},
        {"token links to /dev/zero", [&] {
             MakePackage(pkg, 6, 1);
             QFile::remove(pkg + "/token");
             ASSERT_TRUE(QFile::link("/dev/zero", pkg + "/token"));
         }, "This folder is not a course package, or the package is damaged.", "token is a link"},
        {"a truncated lesson", [&] {
             MakePackage(pkg, 6, 1);
             QFile lesson(pkg + "/media/" + kMedia + ".vexa");
             ASSERT_TRUE(lesson.resize(2000));
         }, "This folder is not a course package, or the package is damaged.", "aaaaaaaaaaaaaaaaaaaaaaaa.vexa has 2000 bytes"},
        {"not a token", [&] {
             MakePackage(pkg, 6, 1);
             WriteTestFile(pkg + "/token", "not a token");
         }, "This folder is not a course package, or the package is damaged.", "token must be 32 hexadecimal digits"},
        {"not a package", [&] { QDir(pkg).removeRecursively(); QDir().mkpath(pkg); },
         "This folder is not a course package, or the package is damaged.", "package.json is missing"},
        {"an older version", [&] { MakePackage(pkg, 2, 1); },
         "The library already holds a newer version of this course (version 5; the package has version 2).", ""},
        {"the same version", [&] { MakePackage(pkg, 5, 1); },
         "This version of the course (version 5) is already in the library. Nothing was copied.", ""},
        {"another group token", [&] { MakePackage(pkg, 5, 1, "fedcba9876543210fedcba9876543210"); },
         "This package gives the course group another download key", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const int before = failed.count();
        // Add comes back at once, even on a FIFO no one writes to; the refusal follows through
        // the event loop.
        {
            FifoRelease release(pkg + "/package.json");
            ASSERT_TRUE(side->AddCourse(pkg));
            EXPECT_FALSE(release.released()) << "the interface thread blocked on the FIFO";
        }
        ASSERT_TRUE(WaitFor([&] { return failed.count() == before + 1; }, 60000));
        EXPECT_FALSE(side->Adder()->Busy());
        EXPECT_TRUE(dialogs.lastText().startsWith(QString::fromUtf8(c.message))) << dialogs.lastText().toStdString();
        EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8(c.detail))) << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.lastButtons(), QStringList({"Close"}));
        EXPECT_EQ(Courses(), 1);
        QSqlQuery row("SELECT courses.sync, groups.token FROM courses INNER JOIN groups ON groups.lid = courses.lid");
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.value(0).toInt(), 5);
        EXPECT_EQ(row.value(1).toString(), "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(ReadAll(folder + "/" + kMedia + ".vexa"), stored);
        EXPECT_EQ(QDir(folder + "/..").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({kCid}));
    }
    EXPECT_EQ(added.count(), 1);
}

// A refresh swaps the course folder: a scheduled download writing into it is told to let go
// first (the download list's ReleaseFiles), and a new course needs nothing of the kind.
TEST_F(CourseAdd, ARefreshLetsDownloadsGoBeforeTheFolderIsSwapped)
{
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    QSignalSpy releasing(side.get(), &WSide::DeletingFiles);
    QStringList order;
    QObject::connect(side.get(), &WSide::DeletingFiles, [&] { order << "release"; });
    QObject::connect(side.get(), &WSide::CourseAdded, [&] { order << "added"; });
    MakePackage(pkg, 3, 1);
    ASSERT_TRUE(side->AddCourse(pkg));
    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));
    EXPECT_EQ(releasing.count(), 0);
    MakePackage(pkg, 4, 2);
    ASSERT_TRUE(side->AddCourse(pkg));
    ASSERT_TRUE(WaitFor([&] { return added.count() == 2; }, 60000));
    ASSERT_EQ(releasing.count(), 1);
    EXPECT_EQ(releasing[0][0].toByteArray(), IdFromText(kLid));
    EXPECT_EQ(releasing[0][1].toByteArray(), IdFromText(kCid));
    EXPECT_EQ(order, QStringList({"added", "release", "added"}));
    EXPECT_EQ(QFileInfo(CourseFolder(store) + "/" + kMedia + ".vexa").size(), qint64(2) << 20);
}

TEST_F(CourseAdd, TheNoticeAndTheMenusOpenTheFolderChooser)
{
    MakePackage(pkg, 3, 1);
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    // The empty library's button: the chooser is answered with the package folder.
    auto* button = side->EmptyNotice()->findChild<QPushButton*>("addCourse");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8("Add Course…"));
    QString title;
    WhenModalShown([&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        chooser->selectFile(pkg);
        static_cast<QDialog*>(chooser)->accept();   // QFileDialog::accept, reached through its public base
    });
    button->click();
    EXPECT_EQ(title, "Choose the Course Package Folder");
    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));

    // The card's menu and the list's own menu reach the same chooser; cancelling it adds nothing.
    ASSERT_EQ(side->Courses()->Cards().size(), 1);
    std::unique_ptr<QMenu> cardMenu(side->Courses()->Cards()[0]->BuildMenu(nullptr));
    std::unique_ptr<QMenu> listMenu(side->Courses()->BuildMenu(nullptr));
    for (QMenu* menu : {cardMenu.get(), listMenu.get()}) {
        QAction* add = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == "addCourse")
                add = a;
        ASSERT_NE(add, nullptr);
        bool asked = false;
        WhenModalShown([&asked](QWidget* w) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            asked = true;
            chooser->reject();
        });
        add->trigger();
        EXPECT_TRUE(asked);
    }
    EXPECT_FALSE(side->Adder()->Busy());
    EXPECT_EQ(added.count(), 1);

    // A right click beside the cards opens the list's menu; on a card only the card's own.
    SCourses* list = side->Courses();
    auto rightClick = [list](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
        QApplication::sendEvent(list, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList rows;
        if (menu) {
            for (QAction* a : menu->actions())
                rows << a->objectName();
            menu->close();
        }
        return rows;
    };
    WCourse* card = list->Cards()[0];
    EXPECT_EQ(rightClick(card->mapTo(list, card->rect().center())), QStringList());
    EXPECT_EQ(rightClick(QPoint(list->width() / 2, list->height() - 20)), QStringList({"addCourse"}));
}
