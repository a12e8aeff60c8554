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

#include <memory>

#include "app/startup.h"
#include "library/content.h"
#include "library/course_add.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "support/app_modal.h"
#include "support/library_fixtures.h"
#include "support/temp_store.h"
#include "support/test_files.h"
#include "support/view_helpers.h"
#include "support/wait.h"
#include "view/dialog.h"

namespace {

const QString kLid = QStringLiteral("5f3c0a1b2c3d4e5f60718293");
const QString kCid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kMedia = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");

// A package with `megabytes` of media, so that copying takes many pieces.
void MakePackage(const QString& dir, int sync, int megabytes)
{
    WriteTestFile(dir + "/package.json", QStringLiteral(R"({"lid": "%1", "cid": "%2", "sync": %3})").arg(kLid, kCid).arg(sync).toUtf8());
    WriteTestFile(dir + "/token", "0123456789abcdef0123456789abcdef\n");
    WriteTestFile(dir + "/info.json", R"({"name": "Added From A Stick", "desc": "<p>Brought on a USB stick.</p>"})");
    WriteTestFile(dir + "/content.json",
          QStringLiteral(R"([{"type": "vid", "_id": "%1", "name": "Lesson", "stat": 1, "size": [%2, 0], "cdn": [1], "time": 60000}])")
              .arg(kMedia)
              .arg(qint64(megabytes) << 20)
              .toUtf8());
    WriteTestFile(dir + "/media/" + kMedia + ".vexa", QByteArray(megabytes << 20, 'v'));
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
    const int full = bar->maximum();   // the dialog goes once the course is stored
    int highest = 0, changes = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        highest = std::max(highest, v);
        ++changes;
    });
    EXPECT_FALSE(side->AddCourse(pkg)) << "one package at a time";

    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));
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

    // With a course open, the window takes no drop.
    side->ShowCourse(CourseFolder(store), QJsonObject(), QJsonArray(), QJsonObject());
    ASSERT_TRUE(side->Outline()->isVisible());
    Drop(QEvent::DragEnter, pkg, &accepted);
    EXPECT_FALSE(accepted);
}

TEST_F(CourseAdd, RefusedPackagesSayWhyAndChangeNothing)
{
    DialogRecorder dialogs;
    QSignalSpy failed(side->Adder(), &CourseAdder::Failed);
    MakePackage(pkg, 3, 1);
    WriteTestFile(pkg + "/token", "not a token");
    ASSERT_TRUE(side->AddCourse(pkg));
    ASSERT_EQ(failed.count(), 1);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith("This folder is not a course package, or the package is damaged. Nothing "
                                              "was changed."))
        << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains("token must be 32 hexadecimal digits")) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastButtons(), QStringList({"Close"}));
    EXPECT_FALSE(side->Adder()->Busy());
    EXPECT_EQ(Courses(), 0);
    EXPECT_FALSE(QDir(QDir(store.folder()).filePath("courses")).exists());

    // Not a package at all.
    ASSERT_TRUE(side->AddCourse(packages.path()));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_TRUE(dialogs.lastText().contains("package.json")) << dialogs.lastText().toStdString();

    // An older version of a course the library holds.
    MakePackage(pkg, 5, 1);
    QSignalSpy added(side.get(), &WSide::CourseAdded);
    ASSERT_TRUE(side->AddCourse(pkg));
    ASSERT_TRUE(WaitFor([&] { return added.count() == 1; }, 60000));
    MakePackage(pkg, 2, 1);
    ASSERT_TRUE(side->AddCourse(pkg));
    ASSERT_EQ(failed.count(), 3);
    EXPECT_TRUE(dialogs.lastText().contains("newer version of this course (version 5; the package has version 2)"))
        << dialogs.lastText().toStdString();
    QSqlQuery sync("SELECT sync FROM courses");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.value(0).toInt(), 5);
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
