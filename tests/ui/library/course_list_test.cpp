// Course list and sidebar against a real database file: order, the group join, the card menu
// and its confirmations, search, and pane switching.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

#include "library/course_list.h"
#include "library/look.h"
#include "library/outline.h"
#include "library/sidebar.h"
#include "store/picture_files.h"
#include "store/settings.h"
#include "support/library_fixtures.h"
#include "support/temp_store.h"
#include "view/icon_button.h"

namespace {

// Drives the course list and the sidebar through clicks, menu actions and dialog buttons, against
// a database and folders made for each test. The fixture seeds three courses; a test adds what it
// needs, loads the list and reads the cards, which come out with the largest last value first, so
// the value given to an inserted course decides its index. Results are checked on the widgets, in
// the courses table and on disk. Confirmations take two steps: triggering a menu action opens a
// dialog, and DialogRecorder presses its button afterwards.
const QString kGroup = QStringLiteral("111111111111111111111111");
// No group row is inserted under this id, so a course that names it has nothing to join with.
const QString kOrphanGroup = QStringLiteral("999999999999999999999999");
// Ids are 24 hex digits here but 12 raw bytes in the courses table and on the cards, hence the
// fromHex calls. The letter c in the course ids is what tells lower-case hex from upper-case in an
// address; kGroup is digits only and could not.
const QString kC1 = QStringLiteral("0000000000000000000000c1");
const QString kC2 = QStringLiteral("0000000000000000000000c2");
const QString kC3 = QStringLiteral("0000000000000000000000c3");
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

class CourseListTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a half-filled database. The orphan
    // course gets the largest last value, 300, so it would lead the list if the group join let it
    // through. Without it the order is kC2 (200), then kC1 (100), and the tests below index the
    // cards on that basis.
    void SetUp() override
    {
        ASSERT_TRUE(store.ok());
        ASSERT_TRUE(InsertGroup(kGroup, kToken));
        ASSERT_TRUE(InsertCourse(kGroup, kC1, folder.filePath("c1"), R"({"name": "First Course", "desc": "<b>Cooking</b>"})", "[]", 100));
        ASSERT_TRUE(InsertCourse(kGroup, kC2, folder.filePath("c2"), R"({"name": "Second", "desc": "Drawing"})", "[]", 200));
        ASSERT_TRUE(InsertCourse(kOrphanGroup, kC3, folder.filePath("c3"), R"({"name": "No Group"})", "[]", 300));
    }

    // Goes by the cards as built, not by the table, so a change in the database shows here after
    // the list has been reloaded.
    QStringList Order(const SCourses& list) const
    {
        QStringList names;
        for (WCourse* card : list.Cards())
            names << card->name;
        return names;
    }

    // The cid column holds raw bytes, so the hex text has to be decoded before it is bound; bound
    // as text it would match no row. The query runs on the default connection.
    void SetLast(const QString& cid, qint64 last)
    {
        QSqlQuery q;
        q.prepare("UPDATE courses SET last = ? WHERE cid = ?");
        q.addBindValue(last);
        q.addBindValue(QByteArray::fromHex(cid.toLatin1()));
        ASSERT_TRUE(q.exec());
    }

    QString StoredPath(const QString& cid)
    {
        QSqlQuery q;
        q.prepare("SELECT path FROM courses WHERE cid = ?");
        q.addBindValue(QByteArray::fromHex(cid.toLatin1()));
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    // Lists and sidebars are locals of the test bodies, so they are destroyed before these
    // members: the store and the temporary folder outlive the widgets that use them.
    TempStore store;
    QTemporaryDir folder;
    DialogRecorder dialogs;
};

}  // namespace

TEST_F(CourseListTest, NewestOpenedFirstAndCoursesWithoutGroupAreLeftOut)
{
    SCourses list;
    EXPECT_TRUE(list.Load());
    EXPECT_FALSE(list.isHidden());
    // Two names, not three: "No Group" has the newest value but no group row.
    EXPECT_EQ(Order(list), QStringList({"Second", "First Course"}));
    SetLast(kC1, 300);   // the other one was opened and closed
    // Loading the same list again replaces its cards, so the result is two names and not four.
    // Card pointers are therefore fetched after the last Load.
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(Order(list), QStringList({"First Course", "Second"}));

    WCourse* first = list.Cards()[0];
    EXPECT_EQ(first->lid, QByteArray::fromHex(kGroup.toLatin1()));
    EXPECT_EQ(first->cid, QByteArray::fromHex(kC1.toLatin1()));
    EXPECT_EQ(first->token, kToken);
    EXPECT_EQ(first->path, folder.filePath("c1"));
    // The search name and the tooltip are lower-cased, while the label keeps the original case
    // behind a right-to-left mark (U+200F). Markup in the description reaches its label unescaped.
    EXPECT_EQ(first->searchName, QStringLiteral("first course"));
    EXPECT_EQ(first->nameLabel->toolTip(), QStringLiteral("first course"));
    EXPECT_EQ(first->nameLabel->text(), QString(QChar(0x200F)) + "First Course");
    EXPECT_TRUE(first->descLabel->text().contains("<b>Cooking</b>"));
}

// The description is one paragraph led by the interface's direction mark: no empty line between
// name and description, and an English description in a right-to-left interface reads from the
// right like the rest of the card.
TEST_F(CourseListTest, DescriptionParagraphFollowsTheInterfaceDirection)
{
    // The value 999 beats the 200 of "Second", which makes this course card 0.
    ASSERT_TRUE(InsertCourse(kGroup, "0000000000000000000000c5", folder.filePath("c5"),
                             R"({"name": "Photo", "desc": "<p>Light and <b>exposure</b>.</p>"})", "[]", 999));
    for (bool ltr : {false, true}) {
        gSettings->ltr = ltr;
        // A new list is built on each pass, after the setting is changed, so the card's text is
        // composed under the direction being tested. DirectionMark() below is read under the same
        // setting.
        SCourses list;
        list.Load();
        WCourse* card = list.Cards()[0];
        ASSERT_EQ(card->name, "Photo");
        QTextDocument doc;
        // The label's text is parsed as HTML to count paragraphs. If the mark stayed outside the
        // description's own <p>, the document would have two blocks, which shows as an empty line.
        doc.setHtml(card->descLabel->text());
        ASSERT_EQ(doc.blockCount(), 1) << card->descLabel->text().toStdString();
        EXPECT_EQ(doc.begin().text(), DirectionMark() + "Light and exposure.");
        EXPECT_EQ(doc.begin().textDirection(), ltr ? Qt::LeftToRight : Qt::RightToLeft);
    }
    // gSettings is shared by the whole program, so the value the other tests expect is put back.
    gSettings->ltr = false;
}

// Load returns false both for an empty library and for a failed query; the DatabaseError signal is
// what tells the two apart.
TEST(CourseListEmpty, NoCoursesLeavesThePaneHiddenAndADatabaseErrorIsReported)
{
    TempStore store;
    SCourses list;
    QSignalSpy errors(&list, &SCourses::DatabaseError);
    EXPECT_FALSE(list.Load());
    EXPECT_TRUE(list.isHidden());
    EXPECT_EQ(errors.count(), 0);
    // Load joins the courses with this table, so dropping it makes the query itself fail. The spy
    // was connected earlier and its count was 0 up to this point, so the one signal counted below
    // comes from this second Load.
    ASSERT_TRUE(QSqlQuery().exec("DROP TABLE groups"));
    EXPECT_FALSE(list.Load());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors[0][0].value<QSqlError>().isValid());
    EXPECT_TRUE(list.Cards().isEmpty());
}

TEST_F(CourseListTest, ClicksOpenTheCourseOnlyWhileEnabled)
{
    SCourses list;
    list.Load();
    QSignalSpy open(&list, &SCourses::CourseRequested);
    // Card 1 is "First Course" (last value 100). The signal's second argument is the course id in
    // raw bytes.
    QTest::mouseClick(list.Cards()[1], Qt::LeftButton);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][1].toByteArray(), QByteArray::fromHex(kC1.toLatin1()));
    // Busy hides the pane but leaves the cards in place, so Cards()[1] is still a valid target.
    // The count staying at 1 shows that the second click asked for nothing.
    list.Busy();
    EXPECT_TRUE(list.isHidden());
    QTest::mouseClick(list.Cards()[1], Qt::LeftButton);
    EXPECT_EQ(open.count(), 1);
}

TEST_F(CourseListTest, DamagedInfoStillGivesAWorkingCard)
{
    // The info text is not valid JSON. The course must still get a card, with an empty name and a
    // label holding just the direction mark, because its menu is the way to relocate or delete it.
    ASSERT_TRUE(InsertCourse(kGroup, "0000000000000000000000c4", folder.filePath("c4"), "{not json", "[]", 999));
    SCourses list;
    list.Load();
    WCourse* damaged = list.Cards()[0];
    EXPECT_TRUE(damaged->name.isEmpty());
    EXPECT_EQ(damaged->nameLabel->text(), QString(QChar(0x200F)));
    // Built without a parent, so the test has to own the menu. The empty string in the expected
    // rows is an action without an object name, between the course's own actions and addCourse.
    std::unique_ptr<QMenu> menu(damaged->BuildMenu(nullptr));
    QStringList rows;
    for (QAction* a : menu->actions())
        rows << a->objectName();
    EXPECT_EQ(rows, QStringList({"support", "downloadPage", "showLocation", "changeLocation", "deleteFiles", "deleteCourse", "",
                                 "addCourse"}));
}

TEST_F(CourseListTest, DescriptionShowsPicturesOfTheCourseDataFolderOnly)
{
    QTemporaryDir elsewhere;
    // The data folder lies under the path the course is inserted with, c4; that is what separates
    // in.png from out.png. Both files exist and are readable, so a missing red picture can't be
    // explained by a missing file.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("c4/data")));
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(folder.filePath("c4/data/in.png"), "PNG"));
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(elsewhere.filePath("out.png"), "PNG"));
    // Building the JSON through QJsonObject escapes whatever the temporary paths contain, which
    // pasting them into a literal would not.
    const QString info = QJsonDocument(QJsonObject{
        {"name", "Pictures"},
        {"desc", QStringLiteral("<img src='%1'><img src='%2'>").arg(folder.filePath("c4/data/in.png"), elsewhere.filePath("out.png"))}})
                             .toJson(QJsonDocument::Compact);
    ASSERT_TRUE(InsertCourse(kGroup, "0000000000000000000000c4", folder.filePath("c4"), info.toUtf8(), "[]", 999));
    SCourses list;
    list.Load();
    QLabel* desc = list.Cards()[0]->descLabel;
    // No layout has sized this label for its text, so it gets the height its wrapped content needs
    // at 300 pixels; otherwise the grab could cut a picture off.
    desc->resize(300, desc->heightForWidth(300));
    const QImage shot = desc->grab().toImage();
    int green = 0, red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            green += shot.pixelColor(x, y) == QColor(Qt::green) ? 1 : 0;
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
    // 30 x 30 = 900: the picture is drawn whole and unscaled, since a blended or resized edge
    // would not match the exact colour.
    EXPECT_EQ(green, 900);
    EXPECT_EQ(red, 0);
}

TEST_F(CourseListTest, PageAddressesUseLowerCaseHexAndTheToken)
{
    LibraryLook look;
    look.helpSite = [] { return QStringLiteral("help.localhost/fa"); };
    InstallLibraryLook(look);
    SCourses list;
    list.Load();
    WCourse* card = list.Cards()[0];
    // Card 0 is "Second", so kC2 is expected. The support page is group, then course; the download
    // page is group, token, and the course id after a # sign.
    EXPECT_EQ(card->SupportPage(), "https://help.localhost/fa/" + kGroup + "/" + kC2);
    EXPECT_EQ(card->DownloadPage(), "https://help.localhost/fa/" + kGroup + "/" + kToken + "/#" + kC2);
}

TEST_F(CourseListTest, DeleteCourseConfirmsThenReloadsKeepingFilesAndOrder)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath("c2/data")));
    // Must be in the table before WSide is created: this test makes no Load call, yet the
    // sidebar's list is already filled. The value 50 puts the course behind 100.
    ASSERT_TRUE(InsertCourse(kGroup, "0000000000000000000000c5", folder.filePath("c5"), R"({"name": "Oldest"})", "[]", 50));
    WSide side;
    SCourses* list = side.Courses();
    ASSERT_EQ(Order(*list), QStringList({"Second", "First Course", "Oldest"}));
    // One menu serves both rounds; each trigger opens a fresh confirmation. The question uses the
    // lower-cased name, hence "second".
    std::unique_ptr<QMenu> menu(list->Cards()[0]->BuildMenu(nullptr));
    menu->findChild<QAction*>("deleteCourse")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Delete second Course?"));
    EXPECT_EQ(dialogs.lastButtons(), QStringList({"Cancel", "Delete Course"}));
    dialogs.Press("Cancel");
    EXPECT_EQ(StoredPath(kC2), folder.filePath("c2"));

    QSignalSpy deleted(list, &SCourses::CourseDeleted);
    menu->findChild<QAction*>("deleteCourse")->trigger();
    dialogs.Press("Delete Course");
    EXPECT_EQ(StoredPath(kC2), QStringLiteral("<none>"));
    // The row is already gone when Press returns, but the signal arrives later through the event
    // loop: wait() succeeds on an emission that happens during the wait. The list has been
    // reloaded by then, without the test calling Load.
    ASSERT_TRUE(deleted.wait(2000));
    EXPECT_EQ(Order(*list), QStringList({"First Course", "Oldest"}));
    EXPECT_TRUE(QDir(folder.filePath("c2/data")).exists());
}

TEST_F(CourseListTest, ChangeLocationStoresOnlyThePath)
{
    SCourses list;
    list.Load();
    WCourse* card = list.Cards()[0];
    ASSERT_TRUE(QDir().mkpath(folder.filePath("c2/data")));
    QFile(folder.filePath("c2/x.vexa")).open(QIODevice::WriteOnly);
    // The target folder "moved" doesn't exist and is not required to. The change goes to the card
    // and to this course's row, leaving kC1's row and the files in c2 alone.
    ASSERT_TRUE(card->ChangeLocation(folder.filePath("moved")));
    EXPECT_EQ(card->path, folder.filePath("moved"));
    EXPECT_EQ(StoredPath(kC2), folder.filePath("moved"));
    EXPECT_EQ(StoredPath(kC1), folder.filePath("c1"));
    EXPECT_TRUE(QFile::exists(folder.filePath("c2/x.vexa")));   // nothing moved
}

TEST_F(CourseListTest, DeleteFilesTakesOnlyWhatThePlayerMade)
{
    // A course pointed at a folder the user keeps other things in ("Change Storage Location").
    const QString kC4 = QStringLiteral("0000000000000000000000c4");
    const QString m1 = "aaaaaaaaaaaaaaaaaaaaaaa1", m2 = "aaaaaaaaaaaaaaaaaaaaaaa2", m3 = "aaaaaaaaaaaaaaaaaaaaaaa3";
    // Names media m1 and m2, but not m3. The text entry lists a picture that climbs out of the
    // data folder, and the exam item names q.png, which is not recorded as the player's.
    const QString content = QStringLiteral(R"([
        {"type": "vid", "_id": "%1", "stat": 1, "cdn": [1, 1], "size": [10, 5], "img": "v.png"},
        {"type": "aud", "_id": "%2", "stat": 0, "cdn": [1]},
        {"type": "txt", "_id": "bbbbbbbbbbbbbbbbbbbbbbbb", "stat": 1, "imgs": ["p1.png", "../outside.png"]},
        {"type": "exm", "_id": "cccccccccccccccccccccccc", "stat": 1, "items": [{"_id": "dddddddddddddddddddddddd", "img": "q.png"}]}
    ])").arg(m1, m2);
    const QString videos = folder.filePath("Videos");
    ASSERT_TRUE(InsertCourse(kGroup, kC4, videos, R"({"name": "Mine", "img": "cover.png"})", content.toUtf8(), 400));
    // Ties m3 to the course through the downloads table alone. Its row says low = 0, yet the file
    // expected to go is the L one, so deletion may not depend on that flag.
    QSqlQuery queued;
    queued.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, 10, 'm3')");
    queued.addBindValue(QByteArray::fromHex(kGroup.toLatin1()));
    queued.addBindValue(QByteArray::fromHex(kC4.toLatin1()));
    queued.addBindValue(QByteArray::fromHex(m3.toLatin1()));
    ASSERT_TRUE(queued.exec());

    // Pictures go when the player wrote them (recorded when fetched or imported), not because
    // the documents name them: q.png is named, but the user put it there.
    const QStringList own = {m1 + ".vexa", m1 + "L.vexa", m2 + ".vexa.part", m3 + "L.vexa", "data/cover.png",
                             "data/v.png", "data/p1.png"};
    // What must survive: unrelated files, a .vexa file whose id belongs to neither the content nor
    // the queue, the file "../outside.png" points to from data, and a picture that is named but
    // not recorded.
    const QStringList foreign = {"holiday.mp4", "ffffffffffffffffffffffff.vexa", "data/notes.txt", "outside.png", "data/q.png"};
    for (const char* name : {"cover.png", "v.png", "p1.png"})
        ASSERT_TRUE(RecordPictureFile(videos + "/data", name));
    // Creates the parent folders too, so "data/v.png" brings data into being. An ASSERT inside a
    // lambda leaves just the lambda, which is why the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    auto make = [&](const QStringList& names) {
        for (const QString& name : names) {
            QDir().mkpath(QFileInfo(videos + "/" + name).path());
            QFile f(videos + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
            f.write("x");
        }
    };
    ASSERT_NO_FATAL_FAILURE(make(own));
    ASSERT_NO_FATAL_FAILURE(make(foreign));

    SCourses list;
    list.Load();
    WCourse* card = list.Cards()[0];
    ASSERT_EQ(card->name, QStringLiteral("Mine"));
    QSignalSpy deleting(&list, &SCourses::DeletingFiles);
    std::unique_ptr<QMenu> menu(card->BuildMenu(nullptr));
    menu->findChild<QAction*>("deleteFiles")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Delete mine Files?"));
    dialogs.Press("Delete Files");
    ASSERT_EQ(deleting.count(), 1);   // before anything is deleted, so a download can be stopped
    EXPECT_EQ(deleting[0][1].toByteArray(), QByteArray::fromHex(kC4.toLatin1()));
    for (const QString& name : own)
        EXPECT_FALSE(QFile::exists(videos + "/" + name)) << name.toStdString();
    for (const QString& name : foreign)
        EXPECT_TRUE(QFile::exists(videos + "/" + name)) << name.toStdString();
    EXPECT_EQ(StoredPath(kC4), videos);   // the course row stays

    // With nothing else left, the picture folder and the course folder go too.
    for (const QString& name : foreign)
        ASSERT_TRUE(QFile::remove(videos + "/" + name));
    ASSERT_NO_FATAL_FAILURE(make({m1 + ".vexa", "data/p1.png"}));
    // Recorded again, so that the new p1.png counts as written by the player and does not hold the
    // folder back.
    ASSERT_TRUE(RecordPictureFile(videos + "/data", "p1.png"));
    // Called directly, which skips the confirmation that the menu action asks for.
    EXPECT_TRUE(card->DeleteFiles());
    EXPECT_FALSE(QDir(videos).exists());
}

TEST_F(CourseListTest, DeleteFilesRefusesPathsThatCannotBeACourseFolder)
{
    SCourses list;
    list.Load();
    WCourse* card = list.Cards()[0];
    const QString cwd = QDir::currentPath();
    const QString marker = folder.filePath("keep/marker");
    ASSERT_TRUE(QDir().mkpath(folder.filePath("keep")));
    QFile(marker).open(QIODevice::WriteOnly);
    // With this as the current folder, "." would resolve to the one holding the marker, and
    // "relative/dir" to a place below it. The old folder is restored before the temporary one is
    // removed.
    QDir::setCurrent(folder.filePath("keep"));
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("relative/dir")}) {
        // Set on the card alone, bypassing ChangeLocation and the database, so DeleteFiles itself
        // has to refuse the path.
        card->path = bad;
        EXPECT_FALSE(card->DeleteFiles()) << bad.toStdString();
    }
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(CourseListTest, SearchMatchesNameOrDescriptionAndReloadClearsIt)
{
    SCourses list;
    list.show();
    list.Load();
    // "draw" is found in the description "Drawing" of card 0, whatever the case. isHidden() reads
    // a card's own flag, while the isVisible() checks below also need the list to be on screen.
    list.Filter("draw");
    EXPECT_FALSE(list.Cards()[0]->isHidden());
    EXPECT_TRUE(list.Cards()[1]->isHidden());
    EXPECT_TRUE(list.Content()->isVisible());   // filtered off screen, back on screen after
    EXPECT_TRUE(list.Cards()[0]->isVisible());
    list.Filter("<b>");   // markup of the description is searched
    EXPECT_TRUE(list.Cards()[0]->isHidden());
    EXPECT_FALSE(list.Cards()[1]->isHidden());
    list.Filter("");
    EXPECT_FALSE(list.Cards()[0]->isHidden());
    EXPECT_FALSE(list.Cards()[1]->isHidden());

    QTest::mouseClick(list.SearchButton(), Qt::LeftButton);
    // Typing starts the search delay, and Load comes before it has run out. The reload has to stop
    // that timer as well, or the old text would filter the new cards later.
    QTest::keyClicks(list.SearchEdit(), "sec");
    list.Load();
    EXPECT_TRUE(list.SearchEdit()->text().isEmpty());
    EXPECT_TRUE(list.SearchBar()->isHidden());
    EXPECT_FALSE(list.SearchDelay()->isActive());
}

TEST_F(CourseListTest, SidebarSwitchesPanes)
{
    auto* downloads = new WPane;
    auto* settings = new QWidget;
    WSide side;
    side.Init(downloads, settings);
    side.show();
    QSignalSpy idle(&side, &WSide::IdleRequested);
    QSignalSpy close(&side, &WSide::CloseCourseRequested);
    EXPECT_TRUE(side.Courses()->isVisible());
    EXPECT_TRUE(side.Courses()->BackButton()->isHidden());

    // Opening the downloads or the settings asks for idle. The total of 2 after the settings click
    // shows that going back to the list in between asked for nothing.
    QTest::mouseClick(side.Courses()->DownloadsButton(), Qt::LeftButton);
    EXPECT_EQ(idle.count(), 1);
    EXPECT_FALSE(side.Courses()->isVisible());
    EXPECT_TRUE(downloads->isVisible());
    QTest::mouseClick(downloads->BackButton(), Qt::LeftButton);   // a WPane's back leads to the list
    EXPECT_FALSE(downloads->isVisible());
    EXPECT_TRUE(side.Courses()->isVisible());

    QTest::mouseClick(side.Courses()->SettingsButton(), Qt::LeftButton);
    EXPECT_EQ(idle.count(), 2);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(downloads->isVisible());

    // The list is disabled as well as hidden while a course is open; ShowCourses has to undo both.
    side.ShowCourse(folder.path(), ParseObject(R"({"name": "C"})"), ParseArray(R"([{"type": "txt", "stat": 1}])"), {});
    EXPECT_FALSE(side.Courses()->isVisible());
    EXPECT_FALSE(side.Courses()->isEnabled());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(side.Outline()->isVisible());
    EXPECT_EQ(side.Outline()->Entries().size(), 1);
    QTest::mouseClick(side.Outline()->BackButton(), Qt::LeftButton);
    // The outline's back button sends a request to close the course; the list is brought back by
    // the separate ShowCourses call.
    EXPECT_EQ(close.count(), 1);

    side.ShowCourses();
    EXPECT_FALSE(side.Outline()->isVisible());
    EXPECT_TRUE(side.Courses()->isVisible());
    EXPECT_TRUE(side.Courses()->isEnabled());
}

TEST(SidebarEmptyLibrary, NoticeKeepsDownloadsAndSettingsReachable)
{
    TempStore store;
    auto* settings = new QWidget;
    WSide side;
    // The downloads pane may be null. Nothing here presses its button; the second of the notice's
    // two buttons is the one that opens the settings.
    side.Init(nullptr, settings);
    side.show();
    EXPECT_FALSE(side.Courses()->isVisible());
    ASSERT_TRUE(side.EmptyNotice()->isVisible());
    QList<BButton*> buttons = side.EmptyNotice()->findChildren<BButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(side.EmptyNotice()->isVisible());

    ASSERT_TRUE(InsertGroup("111111111111111111111111", "t"));
    ASSERT_TRUE(InsertCourse("111111111111111111111111", "0000000000000000000000c1", "/nowhere", R"({"name": "N"})"));
    // ShowCourses reads the database again: the course inserted after Init turns the notice into
    // the list. Its folder doesn't need to exist.
    side.ShowCourses();
    EXPECT_FALSE(side.EmptyNotice()->isVisible());
    EXPECT_TRUE(side.Courses()->isVisible());
    EXPECT_FALSE(settings->isVisible());
}
