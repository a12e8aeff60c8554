// Course outline: segments, rows, current entry, media menu by file size on disk, search.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

#include "build_config.h"
#include "library/caption_hits.h"
#include "library/look.h"
#include "library/outline.h"
#include "store/settings.h"
#include "support/library_fixtures.h"
#include "support/temp_store.h"
#include "view/icon_button.h"

namespace {

// Loads a small course document into the outline pane and checks what comes of it: numbered rows,
// segments that open and close, the media menu, the search, and which pictures a description may
// show. Rows inside a collapsed segment hold their data at once but get their widgets when first
// needed, so many checks separate what a row knows from what is on screen. Signals are watched
// with spies, and global settings changed by a test are put back at its end. The last test covers
// the caption index, which is built in the background and needs a running event loop.
const char* kAlpha = "aaaaaaaaaaaaaaaaaaaaaaaa";
const char* kBeta = "bbbbbbbbbbbbbbbbbbbbbbbb";

// Eight items: two segments and six entries. Numbering skips the segments, so Gamma is 5 and Delta
// 6. Media times are in milliseconds (90500 gives 1:30), while text and exam times are in minutes
// (5 gives 5:00). The ids double as file names on disk. Intro comes before the first segment and
// so belongs to none.
QByteArray Content()
{
    return QStringLiteral(R"([
        {"type": "txt", "name": "Intro", "stat": 1, "time": 5, "desc": "<div>welcome text</div>", "text": "x"},
        {"type": "seg", "name": "Basics", "stat": 1, "desc": "<p>the basics</p>"},
        {"type": "vid", "_id": "%1", "name": "Alpha", "stat": 1, "time": 90500, "size": [1000, 0], "cdn": [1, 0],
         "desc": "<p>first video</p>"},
        {"type": "aud", "_id": "%2", "name": "Beta", "stat": 1, "time": 45000, "size": [2000, 500], "cdn": [1, 1]},
        {"type": "exm", "_id": "cccccccccccccccccccccccc", "name": "Quiz", "stat": 1, "exam": {"time": 30, "preq": 1}},
        {"type": "seg", "name": "Advanced", "stat": 1},
        {"type": "txt", "name": "Gamma", "stat": 1, "time": 0, "desc": "<p> </p>"},
        {"type": "vid", "_id": "dddddddddddddddddddddddd", "name": "Delta", "stat": 1, "time": 3725000, "size": [300, 0],
         "cdn": [1], "desc": "<div>has a block</div>"}
    ])").arg(kAlpha, kBeta).toUtf8();
}

class OutlineTest : public ::testing::Test {
protected:
    // The pane is loaded before each test body. The two counts confirm that the document was read
    // whole; an unreadable one would otherwise show up as confusing failures further on.
    void SetUp() override
    {
        ASSERT_TRUE(store.ok());
        ASSERT_TRUE(folder.isValid());
        pane = std::make_unique<SCourse>();
        pane->resize(350, 800);
        pane->Load(folder.path(), ParseObject(R"({"name": "My Course"})"), ParseArray(Content()), QJsonObject());
        ASSERT_EQ(pane->Entries().size(), 6);
        ASSERT_EQ(pane->Segments().size(), 2);
    }

    // Searches by the plain name, which is unique in Content(). An unknown name records a failure
    // and gives nullptr, so the message names the row that was missing.
    WContent* Row(const QString& name) const
    {
        for (WContent* row : pane->Entries())
            if (row->entry.name == name)
                return row;
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    // The key is "u" for a collapsed segment and "d" for an expanded one, followed by the arrow
    // variant of the build.
    QString Arrow(WSegment* s) const { return s->head->arrow->property("arrowKey").toString(); }

    // The menu goes by file size, so the bytes themselves don't matter. Opening for writing
    // truncates, so a second call replaces the file; it is closed on return, before a menu looks
    // at it.
    void WriteFile(const QString& name, int size)
    {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }

    // Builds a new menu on each call, so the rows reflect the disk at that moment and not an
    // earlier state.
    QStringList MenuRows(WMedia* media)
    {
        std::unique_ptr<QMenu> menu(media->BuildMenu(nullptr));
        QStringList rows;
        for (QAction* a : menu->actions())
            rows << a->objectName();
        return rows;
    }

    TempStore store;
    QTemporaryDir folder;
    DialogRecorder dialogs;
    // Declared last and so destroyed first: the pane goes while the store, the course folder and
    // the dialog recorder still exist.
    std::unique_ptr<SCourse> pane;
};

}  // namespace

TEST_F(OutlineTest, SegmentsStartCollapsedAndToggleOnHeaderClicks)
{
    const QString v = QString::fromLatin1(BuildConfig::arrowVariant);
    WSegment* basics = pane->Segments()[0];
    EXPECT_FALSE(basics->expanded);
    EXPECT_TRUE(basics->body->isHidden());
    EXPECT_EQ(Arrow(basics), "u" + v);
    QTest::mouseClick(basics->head, Qt::LeftButton);
    EXPECT_TRUE(basics->expanded);
    EXPECT_FALSE(basics->body->isHidden());
    EXPECT_EQ(Arrow(basics), "d" + v);
    QTest::mouseClick(basics->head, Qt::RightButton);   // only the left button toggles
    EXPECT_TRUE(basics->expanded);
    QTest::mouseClick(basics->head, Qt::LeftButton);
    EXPECT_FALSE(basics->expanded);
    EXPECT_EQ(Arrow(basics), "u" + v);
    // The segment's own description sits first in its body; an empty one gets no label.
    ASSERT_NE(basics->descLabel, nullptr);
    EXPECT_TRUE(basics->descLabel->text().contains("the basics"));
    // "Advanced" has no description in the document, so the pointer stays null instead of leading
    // to an empty label.
    EXPECT_EQ(pane->Segments()[1]->descLabel, nullptr);
}

TEST_F(OutlineTest, OpeningAnEntryLocksItsSegmentOpenUntilAnotherIsOpened)
{
    WSegment* basics = pane->Segments()[0];
    WContent* alpha = Row("Alpha");
    ASSERT_EQ(alpha->segment, basics);
    // The segment is collapsed at this point. Making an entry current expands it, disables its
    // header toggle and dims the header to 0.3, so the open entry can't be folded out of sight.
    alpha->SetCurrent(true);
    EXPECT_TRUE(basics->expanded);
    EXPECT_FALSE(basics->body->isHidden());
    EXPECT_FALSE(basics->head->toggleEnabled);
    EXPECT_DOUBLE_EQ(basics->head->opacity->opacity(), 0.3);
    EXPECT_TRUE(alpha->styleSheet().contains(QString::fromLatin1(BuildConfig::currentItemColor)));
    ASSERT_NE(alpha->descLabel(), nullptr);
    EXPECT_FALSE(alpha->descLabel()->isHidden());
    // One paragraph led by the direction mark: no empty line under the name.
    QTextDocument desc;
    desc.setHtml(alpha->descLabel()->text());
    EXPECT_EQ(desc.blockCount(), 1);
    EXPECT_EQ(desc.begin().text(), DirectionMark() + "first video");
    EXPECT_EQ(desc.begin().textDirection(), Qt::RightToLeft);
    QTest::mouseClick(basics->head, Qt::LeftButton);   // locked: nothing happens
    EXPECT_TRUE(basics->expanded);

    alpha->SetCurrent(false);
    // Releasing the entry undoes the lock and the highlight but not the expansion. The description
    // label is hidden, not deleted, so the pointer is still valid. The next header click collapses
    // the segment again.
    EXPECT_TRUE(basics->head->toggleEnabled);
    EXPECT_NEAR(basics->head->opacity->opacity(), 0.999, 1e-9);
    EXPECT_TRUE(basics->expanded);   // left as it was
    EXPECT_TRUE(alpha->descLabel()->isHidden());
    EXPECT_TRUE(alpha->styleSheet().isEmpty());
    QTest::mouseClick(basics->head, Qt::LeftButton);
    EXPECT_FALSE(basics->expanded);
}

TEST_F(OutlineTest, RowsShowNumberNameTimeAndOnlyVisibleDescriptions)
{
    struct Case {
        const char* name;
        const char* label;   // number and name
        const char* time;    // nullptr: no time label
        bool desc;
    } cases[] = {
        {"Intro", "1. Intro", "5:00", true},
        {"Alpha", "2. Alpha", "1:30", true},
        {"Beta", "3. Beta", "0:45", false},
        {"Quiz", "4. Quiz", "30:00", false},
        {"Gamma", "5. Gamma", nullptr, false},   // markup only: no description row
        {"Delta", "6. Delta", "1:02:05", true},
    };
    for (const Case& c : cases) {
        // Most of these rows lie in segments that were not expanded, so the label accessors have
        // to deliver there as well.
        WContent* row = Row(c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->nameLabel()->text(), QString(QChar(0x200F)) + c.label) << c.name;
        EXPECT_EQ(row->nameLabel()->toolTip(), c.name);
        if (c.time) {
            ASSERT_NE(row->timeLabel(), nullptr) << c.name;
            EXPECT_EQ(row->timeLabel()->text(), c.time);
        } else {
            EXPECT_EQ(row->timeLabel(), nullptr) << c.name;
        }
        // Beta and Quiz have no description, and Gamma's is a paragraph holding one space; all
        // three must come out without a label.
        EXPECT_EQ(row->descLabel() != nullptr, c.desc) << c.name;
    }
    Row("Gamma")->SetCurrent(true);   // nothing to show, nothing breaks
    EXPECT_EQ(Row("Gamma")->descLabel(), nullptr);
    // Kinds and the prerequisite chain reach the rows.
    EXPECT_NE(qobject_cast<WMedia*>(Row("Beta")), nullptr);
    EXPECT_NE(qobject_cast<WText*>(Row("Gamma")), nullptr);
    auto* quiz = qobject_cast<WExam*>(Row("Quiz"));
    ASSERT_NE(quiz, nullptr);
    // An exam with "preq" set becomes the prerequisite of the entries after it, across the border
    // into the next segment. It is not its own prerequisite.
    EXPECT_EQ(Row("Delta")->prerequisite, quiz);
    EXPECT_EQ(Row("Gamma")->prerequisite, quiz);
    EXPECT_EQ(quiz->prerequisite, nullptr);
    EXPECT_EQ(Row("Intro")->segment, nullptr);
    EXPECT_EQ(pane->Title(), QStringLiteral("My Course"));
    EXPECT_EQ(pane->Find(IdFromText(kBeta)), Row("Beta"));
}

TEST_F(OutlineTest, RowsOfNeverExpandedSegmentsCarryTheirDataAndAreBuiltWhenRevealed)
{
    pane->show();
    // The isVisible() checks below hold for a window that is really on screen, so the test waits
    // for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    WSegment* advanced = pane->Segments()[1];
    WContent* delta = Row("Delta");
    WContent* gamma = Row("Gamma");
    auto* quiz = qobject_cast<WExam*>(Row("Quiz"));
    ASSERT_NE(quiz, nullptr);

    // Rows above the first segment are on screen at once; the others wait for their segment.
    EXPECT_TRUE(Row("Intro")->IsBuilt());
    EXPECT_TRUE(Row("Intro")->isVisible());
    EXPECT_FALSE(delta->IsBuilt());

    // What opening, the player and the download list read is there without any widget.
    EXPECT_EQ(pane->Find(IdFromText("dddddddddddddddddddddddd")), delta);
    EXPECT_EQ(delta->entry.number, 6);
    EXPECT_EQ(delta->entry.duration, 3725);
    EXPECT_EQ(delta->entry.size[0], 300);
    // Segment and prerequisite are set during Load, before the row has any widget. Building the
    // menu must not trigger the building of the row either, as the check after it confirms.
    EXPECT_EQ(delta->segment, advanced);
    EXPECT_EQ(delta->prerequisite, quiz);
    std::unique_ptr<QMenu> menu(qobject_cast<WMedia*>(delta)->BuildMenu(nullptr));
    EXPECT_EQ(menu->actions().size(), 1);   // no file yet: only "Add to Download List"
    EXPECT_FALSE(delta->IsBuilt());

    // Until then they are not part of the outline's widgets at all.
    EXPECT_FALSE(pane->Content()->isAncestorOf(delta));
    EXPECT_TRUE(pane->Content()->isAncestorOf(Row("Intro")));

    // Search finds it inside the collapsed segment without building or expanding anything.
    pane->Filter("delta");
    EXPECT_TRUE(pane->Content()->isVisible());
    EXPECT_FALSE(advanced->isHidden());
    EXPECT_FALSE(advanced->expanded);
    // The row keeps the search's answer in SearchShown(), because it has no widget yet that could
    // be hidden. The answer is applied when the segment is expanded.
    EXPECT_TRUE(delta->SearchShown());
    EXPECT_FALSE(gamma->SearchShown());
    EXPECT_FALSE(delta->IsBuilt());

    // Expanding reveals the match, built and laid out, and keeps the filtered row hidden.
    QTest::mouseClick(advanced->head, Qt::LeftButton);
    ASSERT_TRUE(advanced->expanded);
    EXPECT_TRUE(delta->IsBuilt());
    EXPECT_TRUE(delta->isVisible());
    EXPECT_FALSE(gamma->isVisible());
    EXPECT_TRUE(delta->nameLabel()->isVisible());
    EXPECT_EQ(delta->nameLabel()->text(), QString(QChar(0x200F)) + "6. Delta");
    // The layout settles through the event loop, so the height is polled; 5000 ms is an upper
    // limit and not a fixed wait.
    QTRY_VERIFY_WITH_TIMEOUT(delta->height() >= delta->nameLabel()->height(), 5000);
    EXPECT_GT(delta->nameLabel()->height(), 0);

    // Opening an entry of a never-expanded segment builds and shows it with its description.
    pane->Filter("");
    WContent* alpha = Row("Alpha");
    EXPECT_FALSE(alpha->IsBuilt());
    // Beta is checked too, since opening one entry reveals its whole segment and not just that
    // row.
    alpha->SetCurrent(true);
    EXPECT_TRUE(alpha->isVisible());
    ASSERT_NE(alpha->descLabel(), nullptr);
    EXPECT_TRUE(alpha->descLabel()->isVisible());
    EXPECT_TRUE(Row("Beta")->nameLabel()->isVisible());
    // The body holds the segment's description first, then its rows in content order.
    WSegment* basics = pane->Segments()[0];
    QLayout* body = basics->body->layout();
    // Four items: the description label and the rows of Alpha, Beta and Quiz. A row built late
    // must still land in its place in the content order.
    ASSERT_EQ(body->count(), 4);
    EXPECT_EQ(body->itemAt(0)->widget(), basics->descLabel);
    EXPECT_EQ(body->itemAt(1)->widget(), alpha);
    EXPECT_EQ(body->itemAt(2)->widget(), Row("Beta"));
    EXPECT_EQ(body->itemAt(3)->widget(), Row("Quiz"));
}

TEST(OutlineStyle, RowsBuiltLateTakeTheApplicationStyleSheet)
{
    TempStore store;
    QTemporaryDir folder;
    // Set on the application before the pane exists. The rules match by object name inside
    // WContent, so late labels need both their name and their parent for the colours to apply.
    qApp->setStyleSheet(QStringLiteral("WContent #name {color: #123456} WContent #time {color: #654321}"));
    {
        SCourse pane;
        pane.resize(350, 600);
        pane.Load(folder.path(), {}, ParseArray(Content()), {});
        // There is no show() call before this: Load itself puts the pane on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        // Clears the pending polish events first, so the row built afterwards can't get its
        // colours from the first round of styling.
        QCoreApplication::sendPostedEvents();   // the polish requests of the new widgets
        WContent* delta = pane.Entries().last();
        ASSERT_FALSE(delta->IsBuilt());
        QTest::mouseClick(pane.Segments()[1]->head, Qt::LeftButton);
        ASSERT_TRUE(delta->isVisible());
        EXPECT_EQ(delta->nameLabel()->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
        EXPECT_EQ(delta->timeLabel()->palette().color(QPalette::WindowText), QColor(0x65, 0x43, 0x21));
        // The same rule reaches a row that was on screen from the start.
        EXPECT_EQ(pane.Entries().first()->nameLabel()->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    }
    // The style sheet belongs to the whole application. It is reset once the pane is gone, which
    // the inner block ensures.
    qApp->setStyleSheet(QString());
}

TEST_F(OutlineTest, LeftClicksAskToOpenTheEntry)
{
    QSignalSpy open(pane.get(), &SCourse::OpenRequested);
    QTest::mouseClick(Row("Intro"), Qt::LeftButton);
    QTest::mouseClick(Row("Alpha"), Qt::LeftButton);
    // A right click must not open anything, so two requests are expected from three clicks.
    QTest::mouseClick(Row("Quiz"), Qt::RightButton);
    ASSERT_EQ(open.count(), 2);
    // The signal carries the entry, not the row. The pane's own Row() maps it back, which shows
    // that the entry sent still identifies its row.
    EXPECT_EQ(pane->Row(open[0][0].value<ContentEntry>()), Row("Intro"));
    EXPECT_EQ(pane->Row(open[1][0].value<ContentEntry>()), Row("Alpha"));
}

TEST_F(OutlineTest, MediaMenuRowsFollowTheFileOnDisk)
{
    auto* alpha = qobject_cast<WMedia*>(Row("Alpha"));
    ASSERT_NE(alpha, nullptr);
    const QString file = QString::fromLatin1(kAlpha) + ".vexa";
    // Alpha's full size is 1000 bytes. Without a file there is only something to add; 500 bytes is
    // a partial file, which can be continued or deleted; at 1000 it is complete and adding makes
    // no sense.
    EXPECT_EQ(MenuRows(alpha), QStringList({"addDownload"}));
    WriteFile(file, 500);
    EXPECT_EQ(MenuRows(alpha), QStringList({"addDownload", "deleteFile"}));
    WriteFile(file, 1000);
    EXPECT_EQ(MenuRows(alpha), QStringList({"deleteFile"}));
}

TEST_F(OutlineTest, LowComplexityFileOnlyWhenItExists)
{
    // With this setting on, each medium is judged by its low file if the document gives one a
    // size, and by the standard file otherwise.
    gSettings->vlow = true;
    auto* alpha = qobject_cast<WMedia*>(Row("Alpha"));   // size[1] == 0: standard file
    auto* beta = qobject_cast<WMedia*>(Row("Beta"));     // size[1] == 500: low file
    WriteFile(QString::fromLatin1(kAlpha) + ".vexa", 1000);
    WriteFile(QString::fromLatin1(kBeta) + ".vexa", 2000);   // complete standard file does not count
    EXPECT_EQ(MenuRows(alpha), QStringList({"deleteFile"}));
    EXPECT_EQ(MenuRows(beta), QStringList({"addDownload"}));

    QSignalSpy queued(pane.get(), &SCourse::DownloadRequested);
    std::unique_ptr<QMenu> menu(beta->BuildMenu(nullptr));
    // The request carries the medium's id, the low flag, the size of the low file (500, not the
    // standard 2000) and the name.
    menu->actions().first()->trigger();
    ASSERT_EQ(queued.count(), 1);
    EXPECT_EQ(queued[0][0].toByteArray(), IdFromText(kBeta));
    EXPECT_EQ(queued[0][1].toBool(), true);
    EXPECT_EQ(queued[0][2].toLongLong(), 500);
    EXPECT_EQ(queued[0][3].toString(), QStringLiteral("Beta"));
    gSettings->vlow = false;
}

TEST_F(OutlineTest, DeleteFileAsksFirstAndOnlyConfirmationDeletes)
{
    auto* alpha = qobject_cast<WMedia*>(Row("Alpha"));
    // 10 of 1000 bytes counts as partial, so the menu has two rows and the delete action is at
    // index 1.
    WriteFile(QString::fromLatin1(kAlpha) + ".vexa", 10);
    QSignalSpy deleted(pane.get(), &SCourse::DeleteRequested);
    std::unique_ptr<QMenu> menu(alpha->BuildMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions().at(1)->trigger();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Delete Alpha File?"));
    EXPECT_EQ(dialogs.lastButtons(), QStringList({"Cancel", "Delete File"}));
    EXPECT_TRUE(dialogs.Press("Cancel"));
    EXPECT_EQ(deleted.count(), 0);
    // The same action asks again after a cancel. Just the confirmed round may send the request, so
    // the count goes from 0 to 1.
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(dialogs.Press("Delete File"));
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted[0][0].toByteArray(), IdFromText(kAlpha));

    // A confirmation arriving after the outline was rebuilt does nothing.
    menu->actions().at(1)->trigger();
    pane->Load(folder.path(), {}, ParseArray(Content()), {});
    // No event loop runs here, so objects waiting for deleteLater have to be flushed by hand.
    // After this the old row is really gone while its dialog is still open, and pressing the
    // button must neither crash nor send a request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs.Press("Delete File"));
    EXPECT_EQ(deleted.count(), 1);
}

// --- search ----------------------------------------------------------------------------------

namespace {

// Records each query that reaches Filter, then passes it on, so the pane behaves as usual. Filter
// is virtual, so calls from the search bar are caught as well as direct ones; tests clear the list
// before the part they measure.
class CountingCourse : public SCourse {
public:
    void Filter(const QString& query) override
    {
        queries << query;
        SCourse::Filter(query);
    }
    QStringList queries;
};

}  // namespace

TEST_F(OutlineTest, FilterRulesForEntriesAndSegments)
{
    WSegment* basics = pane->Segments()[0];
    WSegment* advanced = pane->Segments()[1];
    auto shown = [](QWidget* w) { return !w->isHidden(); };
    // Rows of collapsed segments take the answer when they are built.
    auto shownRow = [](WContent* row) { return row->SearchShown() && (!row->IsBuilt() || !row->isHidden()); };

    // Only an entry inside a collapsed segment matches: the segment stays, still collapsed.
    pane->Filter("alpha");
    EXPECT_TRUE(shown(basics));
    EXPECT_FALSE(basics->expanded);
    EXPECT_TRUE(shownRow(Row("Alpha")));
    EXPECT_FALSE(shownRow(Row("Beta")));
    EXPECT_FALSE(shownRow(Row("Quiz")));
    EXPECT_FALSE(shown(advanced));
    EXPECT_FALSE(shownRow(Row("Intro")));

    // A segment's name alone keeps it, with its entries hidden.
    pane->Filter("advanced");
    // "advanced" is in the segment's name and in none of its entries, so the header stays while
    // both rows go.
    EXPECT_TRUE(shown(advanced));
    EXPECT_FALSE(shownRow(Row("Gamma")));
    EXPECT_FALSE(shownRow(Row("Delta")));
    EXPECT_FALSE(shown(basics));

    // Markup is part of the description: "div" finds entries whose description has one.
    pane->Filter("div");
    EXPECT_TRUE(shownRow(Row("Intro")));
    EXPECT_TRUE(shownRow(Row("Delta")));
    EXPECT_FALSE(shownRow(Row("Alpha")));   // <p> only
    EXPECT_FALSE(shown(basics));         // segment desc "<p>the basics</p>" has no div

    // A trailing space must really follow the text.
    pane->Filter("alpha ");
    EXPECT_FALSE(shownRow(Row("Alpha")));
    pane->Filter("first ");
    EXPECT_TRUE(shownRow(Row("Alpha")));

    // An empty query shows everything again.
    pane->Filter("");
    for (WContent* row : pane->Entries())
        EXPECT_TRUE(shownRow(row)) << row->entry.name.toStdString();
    EXPECT_TRUE(shown(advanced));
}

TEST(OutlineSearch, TypingFiltersOnceAfterTheLastKeystrokeAndCloseShowsAll)
{
    TempStore store;
    QTemporaryDir folder;
    CountingCourse pane;
    pane.resize(350, 600);
    pane.Load(folder.path(), {}, ParseArray(Content()), {});
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    pane.Filter("gamma");   // hidden rows from an earlier filtering
    pane.queries.clear();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);
    EXPECT_TRUE(pane.SearchBar()->isVisible());
    EXPECT_FALSE(pane.BackButton()->isVisible());   // header row (and back) hidden while searching

    // Three keystrokes must lead to a single Filter call, in lower case, once the delay has run
    // out. Until then the rows are hidden, so the old result doesn't stand next to the new text.
    QTest::keyClicks(pane.SearchEdit(), "BeT");
    EXPECT_TRUE(pane.queries.isEmpty());
    EXPECT_TRUE(pane.ScrollArea()->isHidden());
    EXPECT_TRUE(pane.SearchDelay()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 1, 5000);
    EXPECT_EQ(pane.queries, QStringList({"bet"}));
    EXPECT_FALSE(pane.ScrollArea()->isHidden());
    EXPECT_FALSE(pane.Entries()[0]->isVisible());   // Intro
    EXPECT_FALSE(pane.SearchDelay()->isActive());

    // Closing filters with an empty query at once, with no delay. That also brings back the rows
    // that "bet" had hidden.
    QTest::mouseClick(pane.CloseSearchButton(), Qt::LeftButton);
    EXPECT_EQ(pane.queries.last(), QString());
    EXPECT_TRUE(pane.SearchEdit()->text().isEmpty());
    EXPECT_FALSE(pane.SearchBar()->isVisible());
    EXPECT_TRUE(pane.BackButton()->isVisible());
    for (WContent* row : pane.Entries())
        EXPECT_TRUE(row->SearchShown() && (!row->IsBuilt() || !row->isHidden())) << row->entry.name.toStdString();
}

TEST(OutlineSearch, RebuildClosesTheSearchBarWithoutFiltering)
{
    TempStore store;
    QTemporaryDir folder;
    CountingCourse pane;
    pane.Load(folder.path(), {}, ParseArray(Content()), {});
    pane.show();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);
    // The key press leaves a filter pending and the rows hidden. Load has to stop the delay and
    // show the rows again, all without a Filter call, since new rows have nothing to undo.
    QTest::keyClicks(pane.SearchEdit(), "x");
    pane.queries.clear();
    pane.Load(folder.path(), {}, ParseArray(Content()), {});
    EXPECT_TRUE(pane.queries.isEmpty());
    EXPECT_TRUE(pane.SearchEdit()->text().isEmpty());
    EXPECT_TRUE(pane.SearchBar()->isHidden());
    EXPECT_FALSE(pane.ScrollArea()->isHidden());
    EXPECT_FALSE(pane.SearchDelay()->isActive());
}

TEST(OutlineDescriptions, VisibleTextRule)
{
    // Blank means tags, whitespace, a non-breaking space or the contents of a style element. An
    // entity that decodes to a real character, such as &amp;, counts as text.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"<p></p>", false},
        {"<p> \n\t</p><br/>", false},
        {"<p>&nbsp;</p>", false},
        {"<style>p {color: red}</style>", false},
        {"<p>text</p>", true},
        {"plain", true},
        {"<p>&amp;</p>", true},
        {"<img src='x.png'>", true},   // a picture is something to show
        {"<div><b>a</b></div>", true},
    };
    for (const auto& [html, visible] : cases)
        EXPECT_EQ(HasVisibleText(html), visible) << html;
}

namespace {

// Writes a square picture of one colour; returns its path.
QString Picture(const QString& path, QColor colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

// Counts exact matches only, so smoothed or blended pixels are left out.
int Pixels(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

}  // namespace

// Descriptions come from course documents: like the text viewer, they show pictures of the
// course's data folder only — not another local file, whether named by path, by file: address,
// as a table background or through a style sheet.
TEST(OutlineDescriptions, PicturesComeOnlyFromTheDataFolder)
{
    TempStore store;
    QTemporaryDir course, elsewhere;
    ASSERT_TRUE(QDir().mkpath(course.filePath("data")));
    const QString green = Picture(course.filePath("data/green.png"), Qt::green);
    const QString red = Picture(elsewhere.filePath("red.png"), Qt::red);
    const QString blue = Picture(elsewhere.filePath("blue.png"), Qt::blue);
    QFile css(elsewhere.filePath("style.css"));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    // Styles every table cell with the blue picture, so a single blue pixel would mean that the
    // linked sheet was loaded and followed.
    css.write(QStringLiteral("td {background-image: url(%1)}").arg(blue).toUtf8());
    css.close();
    // %1 is the allowed picture; the others lead outside. %3 starts with the data folder's own
    // path and then climbs out to the red file, so comparing the beginning of the path would not
    // be enough. All five are filled in by one arg() call, so a percent sign in a path is not
    // substituted again.
    const QString desc = QStringLiteral(
        "<p><img src='%1'> <img src='%2'> <img src='file://%2'> <img src='%3'></p>"
        "<table background='%4' width='60' height='60'><tr><td>x</td></tr></table>"
        "<link rel='stylesheet' href='%5'><table><tr><td style='background-image: url(%4)' width='60' height='60'>y"
        "</td></tr></table>")
        .arg(green, red, course.filePath("data/../") + QDir(course.path()).relativeFilePath(red), blue, css.fileName());
    QJsonArray content{QJsonObject{{"type", "txt"}, {"name", "T"}, {"stat", 1}, {"desc", desc}}};
    SCourse pane;
    pane.resize(350, 800);
    pane.Load(course.path(), QJsonObject(), content, QJsonObject());
    ASSERT_EQ(pane.Entries().size(), 1);
    QLabel* label = pane.Entries()[0]->descLabel();
    ASSERT_NE(label, nullptr);
    // The label is sized by hand to the height its text needs, so the whole description is inside
    // the grab.
    label->resize(340, label->heightForWidth(340));
    const QImage shot = label->grab().toImage();
    // The green picture has 1600 pixels at full size; the bound leaves room for scaling while
    // still proving that it is drawn. Without this check the zero counts below would also pass on
    // an empty label.
    EXPECT_GT(Pixels(shot, Qt::green), 1000) << "a picture of the data folder is shown";
    EXPECT_EQ(Pixels(shot, Qt::red), 0);
    EXPECT_EQ(Pixels(shot, Qt::blue), 0);
}

// The caption search's index is built off the interface thread: a query typed before it is ready
// is answered once it is, and when a second course opens while the first one's index is still
// being built, the first course's cues never reach the search.
TEST(OutlineSearch, CaptionHitsComeOnceTheIndexIsReadyAndOnlyFromTheLastCourse)
{
    TempStore store;
    QTemporaryDir first, second;
    const auto write = [](const QTemporaryDir& dir, const char* words) {
        // The name is the entry's id plus the language listed under "captions"; the index finds
        // the file by that.
        QFile f(dir.filePath(QString::fromLatin1(kAlpha) + ".en.vtt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A few thousand cues, so that the build takes a while.
        QByteArray text = "WEBVTT\n\n";
        // One cue per second: i = 125 gives 02:05.000 --> 02:05.900, and the last, 2999, starts at
        // 49:59. The searched words follow at 59:59, behind all the filler.
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("%1:%2.000 --> %1:%2.900\nline %3 of the lecture\n\n")
                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i)
                        .toUtf8();
        text += "59:59.000 --> 59:59.900\n" + QByteArray(words) + "\n";
        f.write(text);
    };
    write(first, "apples and pears");
    write(second, "bananas and figs");
    const QJsonArray content = ParseArray(QStringLiteral(R"([{"type": "vid", "_id": "%1", "name": "Alpha", "stat": 1,
        "time": 3600000, "size": [1000], "cdn": [1], "captions": ["en"]}])").arg(kAlpha).toUtf8());

    WCaptionHits hits;
    hits.Build(first.path(), BuildOutline(first.path(), {}, content, {}).entries);
    // Asked right after Build, before the event loop has run, so the query has to be kept until
    // the index arrives. It also stays in force for the second half of the test, where a hit from
    // the first course would show up in Rows().
    hits.Filter(QStringLiteral("apples"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hits.Rows().size() == 1; }, 10000));

    hits.Build(first.path(), BuildOutline(first.path(), {}, content, {}).entries);
    // Replaces the build started just before, with no event loop in between. Both courses use the
    // same media id, so a mix-up can be seen only in the words.
    hits.Build(second.path(), BuildOutline(second.path(), {}, content, {}).entries);
    QSignalSpy ready(&hits, &WCaptionHits::IndexReady);
    // Build must also withdraw the ready state left from the first half. Otherwise this wait would
    // end at once, with no IndexReady counted and the old index still in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hits.Ready(); }, 10000));
    // One signal for two builds: the superseded one is dropped without being announced.
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(hits.Index().Search(QStringLiteral("apples")).isEmpty());
    EXPECT_EQ(hits.Index().Search(QStringLiteral("bananas")).size(), 1);
    EXPECT_TRUE(hits.Rows().isEmpty()) << "the first course's hit is still listed";
}
