// Progress in the library panes, read from the stored coverage: the outline's watched share and
// done mark per media row, passed/failed exams, "n of m done" per segment (also as coverage
// grows and an exam is passed), numbers kept on the row in a narrow right-to-left sidebar; the
// course card's weighted share, the lesson opened last and its "Continue".
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "library/content.h"
#include "library/course_list.h"
#include "library/outline.h"
#include "library/progress.h"
#include "store/course_state.h"
#include "store/coverage.h"
#include "store/database.h"
#include "store/settings.h"
#include "support/library_fixtures.h"
#include "support/temp_store.h"

namespace {

const char* kAlpha = "aaaaaaaaaaaaaaaaaaaaaaaa";   // 100 s: 20 units
const char* kBeta = "bbbbbbbbbbbbbbbbbbbbbbbb";    // 50 s: 10 units
const char* kQuiz = "cccccccccccccccccccccccc";    // passed
const char* kRetry = "eeeeeeeeeeeeeeeeeeeeeeee";   // failed (a waiting reference)
const char* kDelta = "dddddddddddddddddddddddd";   // 200 s, never watched
const QString kLid = QStringLiteral("0a0b0c0d0e0f101112131415");
const QString kCid = QStringLiteral("1f1e1d1c1b1a191817161514");
const QString kOther = QStringLiteral("2f2e2d2c2b2a292827262524");

QByteArray Id(const char* hex) { return QByteArray::fromHex(hex); }

QByteArray Content()
{
    return QStringLiteral(R"([
        {"type": "seg", "name": "Basics", "stat": 1},
        {"type": "vid", "_id": "%1", "name": "Alpha with a name long enough to fill a narrow sidebar on its own",
         "stat": 1, "time": 100000, "size": [1000, 0], "cdn": [1, 0]},
        {"type": "aud", "_id": "%2", "name": "Beta", "stat": 1, "time": 50000, "size": [1000, 0], "cdn": [1, 0]},
        {"type": "exm", "_id": "%3", "name": "Quiz", "stat": 1, "exam": {"time": 0}},
        {"type": "exm", "_id": "%4", "name": "Retry", "stat": 1, "exam": {"time": 0, "wait": 10}},
        {"type": "txt", "name": "Reading", "stat": 1, "text": "x"},
        {"type": "seg", "name": "Advanced", "stat": 1},
        {"type": "vid", "_id": "%5", "name": "Delta", "stat": 1, "time": 200000, "size": [1000, 0], "cdn": [1, 0]}
    ])").arg(kAlpha, kBeta, kQuiz, kRetry, kDelta).toUtf8();
}

const QByteArray kUser = QStringLiteral(R"({"exams": ["%1"]})").arg(kQuiz).toUtf8();

class Progress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store_.ok());
        gSettings->ltr = true;
        QSqlDatabase db = QSqlDatabase::database();
        ASSERT_TRUE(coverage::Add(db, Id(kAlpha), {{0, 18}}));           // exactly 90 %
        ASSERT_TRUE(coverage::Add(db, Id(kBeta), {{0, 3}, {5, 7}}));     // 50 %
        ASSERT_TRUE(WriteMeta(Id(kRetry), 1700000000));                   // a failed attempt's wait
    }
    void TearDown() override { gSettings->ltr = false; }

    WContent* Row(SCourse& pane, const char* id) { return pane.Find(Id(id)); }

    TempStore store_;
    QTemporaryDir folder_;
};

}  // namespace

TEST_F(Progress, OutlineShowsStoredCoverageExamsAndCounts)
{
    SCourse pane;
    pane.Load(folder_.path(), {}, ParseArray(Content()), ParseObject(kUser));
    for (WSegment* s : pane.Segments())
        s->SetExpanded(true);

    WContent* alpha = Row(pane, kAlpha);
    EXPECT_EQ(alpha->Share().covered, 18);
    EXPECT_EQ(alpha->Share().total, 20);
    EXPECT_TRUE(alpha->shareWidget()->property("done").toBool());
    WContent* beta = Row(pane, kBeta);
    EXPECT_EQ(beta->Share().percent(), 50);
    EXPECT_FALSE(beta->shareWidget()->property("done").toBool());
    EXPECT_EQ(beta->shareWidget()->toolTip(), "50% watched");
    EXPECT_EQ(Row(pane, kQuiz)->examLabel()->text(), "Passed");
    EXPECT_EQ(Row(pane, kRetry)->examLabel()->text(), "Failed");
    EXPECT_EQ(Row(pane, kDelta)->Share().covered, 0);
    EXPECT_EQ(pane.Find(QByteArray())->shareWidget(), nullptr);   // the text row: no mark

    WSegment* basics = pane.Segments().at(0);
    WSegment* advanced = pane.Segments().at(1);
    EXPECT_EQ(basics->head->count->text(), "2 of 4 done");   // texts do not count
    EXPECT_EQ(advanced->head->count->text(), "0 of 1 done");

    // Coverage grows while the course is open; an exam is passed.
    pane.SetCoverage(Id(kBeta), {{0, 9}});
    EXPECT_TRUE(beta->shareWidget()->property("done").toBool());
    EXPECT_EQ(basics->head->count->text(), "3 of 4 done");
    static_cast<WExam*>(Row(pane, kRetry))->SetPassed(true);
    EXPECT_EQ(Row(pane, kRetry)->examLabel()->text(), "Passed");
    EXPECT_EQ(basics->head->count->text(), "4 of 4 done");
}

// In a narrow right-to-left sidebar the numbers stay whole on the row, on the row's left.
TEST_F(Progress, NumbersStayOnTheRowInANarrowRightToLeftSidebar)
{
    gSettings->ltr = false;
    QWidget side;
    side.setLayoutDirection(Qt::RightToLeft);
    side.resize(240, 600);
    auto* pane = new SCourse(&side);
    pane->resize(side.size());
    pane->Load(folder_.path(), {}, ParseArray(Content()), ParseObject(kUser));
    side.show();
    for (WSegment* s : pane->Segments())
        s->SetExpanded(true);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();

    for (const char* id : {kAlpha, kBeta}) {
        WContent* row = pane->Find(Id(id));
        ASSERT_TRUE(row->isVisible());
        for (QWidget* w : {static_cast<QWidget*>(row->timeLabel()), static_cast<QWidget*>(row->shareWidget())}) {
            const QRect r(w->mapTo(row, QPoint(0, 0)), w->size());
            EXPECT_TRUE(row->rect().contains(r)) << id << " " << w->objectName().toStdString();
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << id;
        }
        // Right to left: the name starts at the right, the numbers follow it to the left.
        EXPECT_LT(row->shareWidget()->mapTo(row, QPoint(0, 0)).x(), row->nameLabel()->mapTo(row, QPoint(0, 0)).x());
    }
    WSegHead* head = pane->Segments().at(0)->head;
    const QRect count(head->count->mapTo(head, QPoint(0, 0)), head->count->size());
    EXPECT_TRUE(head->rect().contains(count));
}

TEST_F(Progress, CourseCardShowsWeightedShareAndContinues)
{
    ASSERT_TRUE(InsertGroup(kLid, QStringLiteral("fedcba9876543210fedcba9876543210"), kUser));
    ASSERT_TRUE(InsertCourse(kLid, kCid, folder_.path(), R"({"name": "Started"})", Content(), 2));
    ASSERT_TRUE(InsertCourse(kLid, kOther, folder_.path(), R"({"name": "Untouched"})",
                             QStringLiteral(R"([{"type": "vid", "_id": "ffffffffffffffffffffffff", "name": "Other",
                                               "stat": 1, "time": 60000, "size": [1, 0], "cdn": [1, 0]}])").toUtf8(), 1));
    ASSERT_TRUE(WriteLastLesson(Id(kLid.toLatin1()), Id(kCid.toLatin1()), Id(kBeta), 2));

    SCourses list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.Cards().size(), 2);
    WCourse* started = list.Cards().at(0);
    // Media by duration: 90 of 100 s, 25 of 50 s, 0 of 200 s; exams 300 s each, one passed:
    // (90 + 25 + 300) / (350 + 600) = 43 %.
    EXPECT_EQ(started->Percent(), 43);
    EXPECT_EQ(started->progressLabel->text(), QString::fromUtf8("\u200E43% done \u00B7 Continue: 2. Beta"));
    EXPECT_TRUE(started->HasContinue());
    list.resize(350, 600);
    list.show();
    QApplication::processEvents();
    QSignalSpy spy(&list, &SCourses::ContinueRequested);
    QSignalSpy open(&list, &SCourses::CourseRequested);
    QTest::mouseClick(started->progressLabel, Qt::LeftButton);
    QTest::mouseClick(started->nameLabel, Qt::LeftButton);   // elsewhere: opens the course
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(spy.at(0).at(2).toByteArray(), Id(kBeta));
    EXPECT_EQ(spy.at(0).at(3).toInt(), 2);

    WCourse* untouched = list.Cards().at(1);
    EXPECT_EQ(untouched->Percent(), 0);
    EXPECT_EQ(untouched->progressLabel->text(), QString::fromUtf8("\u200E0% done"));   // nothing to continue
    EXPECT_FALSE(untouched->HasContinue());
    QTest::mouseClick(untouched->progressLabel, Qt::LeftButton);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(open.size(), 2);
}
