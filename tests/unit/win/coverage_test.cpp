// Coverage: what a learner watched, as the window collects it (decoder reports through the
// watch tracker, every closed interval added to the store), against the stored union; the 90 %
// done rule; the union surviving a restart of the database.
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>

#include <gtest/gtest.h>

#include "app/win_intervals.h"
#include "library/content.h"
#include "library/progress.h"
#include "store/coverage.h"
#include "store/database.h"
#include "support/temp_store.h"

namespace {

const QByteArray kId = QByteArray::fromHex("6c756d626f64650000000001");

// One stretch played without a jump: seconds from..to as the decoder reports them.
struct Stretch { int from, to; };
// One opening of the lesson: the first stretch starts the lesson (from 0, or resumed at a saved
// second by the decoder's jump), every later one follows a jump.
using Session = std::vector<Stretch>;

// Plays the sessions the way Win does: closed intervals go to the store as they close, the rest
// when the lesson stops.
void Watch(const std::vector<Session>& sessions)
{
    for (const Session& session : sessions) {
        WatchTracker t;
        for (size_t i = 0; i < session.size(); ++i)
            for (int s = session[i].from; s <= session[i].to; ++s) {
                const bool afterSeek = s == session[i].from && (i > 0 || session[i].from > 0);
                if (auto closed = t.OnSecond(s, afterSeek)) {
                    ASSERT_TRUE(coverage::Add(QSqlDatabase::database(), kId, {*closed}));
                }
            }
        ASSERT_TRUE(coverage::Add(QSqlDatabase::database(), kId, t.Stop()));
    }
}

void Restart()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    ASSERT_TRUE(OpenDatabase());
}

}  // namespace

TEST(Coverage, StoredUnionOfWhatWasWatched)
{
    using S = coverage::Spans;
    const struct Case {
        const char* name;
        std::vector<Session> sessions;
        S stored;
    } cases[] = {
        {"one stretch", {{{0, 60}}}, {{0, 12}}},
        {"jump forward covers nothing between", {{{0, 40}, {100, 130}}}, {{0, 8}, {20, 26}}},
        {"jump back over watched time adds nothing", {{{0, 60}, {20, 50}}}, {{0, 12}}},
        {"jump back then past the end extends it", {{{0, 30}, {10, 70}}}, {{0, 14}}},
        {"rewatching in a later opening adds nothing", {{{0, 60}}, {{0, 60}}, {{20, 40}}}, {{0, 12}}},
        {"overlapping openings join", {{{0, 60}}, {{30, 90}}}, {{0, 18}}},
        {"touching stretches join", {{{0, 30}}, {{30, 60}}}, {{0, 12}}},
        {"a later gap filled joins both sides", {{{0, 20}, {40, 60}}, {{20, 40}}}, {{0, 12}}},
        {"resumed at 12: from unit 2 (12/5 = 2.4) to 6 (31/5 = 6.2)", {{{12, 31}}}, {{2, 6}}},
        {"units round to the nearest: 13..38 is 3..8", {{{13, 38}}}, {{3, 8}}},
        {"5 s or less is not watched", {{{0, 4}}, {{10, 15}}}, {}},
        {"6 s from 10 is one unit", {{{10, 16}}}, {{2, 3}}},
        {"jumps with no play between record nothing", {{{0, 20}, {50, 50}, {90, 90}, {120, 140}}}, {{0, 4}, {24, 28}}},
    };
    for (const Case& c : cases) {
        TempStore store;
        ASSERT_TRUE(store.ok());
        Watch(c.sessions);
        EXPECT_EQ(coverage::Read(kId), c.stored) << c.name;
    }
}

TEST(Coverage, UnionSurvivesRestart)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    Watch({{{0, 40}, {100, 130}}});
    Restart();
    EXPECT_EQ(coverage::Read(kId), (coverage::Spans{{0, 8}, {20, 26}}));
    // And keeps growing as a union after it.
    Watch({{{35, 105}}});
    Restart();
    EXPECT_EQ(coverage::Read(kId), (coverage::Spans{{0, 26}}));
    EXPECT_EQ(coverage::ReadMany({kId, QByteArray(12, 'x')}).value(kId), (coverage::Spans{{0, 26}}));
}

// Inside a caller's transaction the addition commits or rolls back with it.
TEST(Coverage, AddsInsideTheCallersTransaction)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    QSqlDatabase db = QSqlDatabase::database();
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(coverage::Add(db, kId, {{0, 4}}));
    ASSERT_TRUE(db.rollback());
    EXPECT_TRUE(coverage::Read(kId).isEmpty());
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(coverage::Add(db, kId, {{0, 4}}));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(coverage::Read(kId), (coverage::Spans{{0, 4}}));
}

TEST(Coverage, DoneAtNinetyPercent)
{
    // A 100 s lesson has 20 units: 18 covered is exactly 90 %.
    ContentEntry lesson;
    lesson.kind = ContentKind::Media;
    lesson.duration = 100;
    const struct { coverage::Spans spans; int covered; bool done; } cases[] = {
        {{{0, 18}}, 18, true},
        {{{0, 17}}, 17, false},
        {{{0, 9}, {11, 20}}, 18, true},
        {{{0, 10}, {12, 19}}, 17, false},
        {{{0, 30}}, 20, true},   // past the end counts only up to it
        {{}, 0, false},
    };
    for (const auto& c : cases) {
        const MediaShare share = ShareOf(lesson, c.spans);
        EXPECT_EQ(share.total, 20);
        EXPECT_EQ(share.covered, c.covered);
        EXPECT_EQ(share.done(), c.done) << c.covered;
    }
    // A whole watch of any length is 100 %: the total rounds like the watched end does.
    for (int duration : {7, 12, 62, 63, 3601}) {
        lesson.duration = duration;
        WatchTracker t;
        for (int s = 0; s <= duration; ++s)
            t.OnSecond(s, false);
        coverage::Spans spans;
        for (const WatchInterval& i : t.Stop())
            spans.append({i.first, i.second});
        EXPECT_EQ(ShareOf(lesson, spans).percent(), 100) << duration;
    }
}

// Media by duration, each exam by a fixed weight when passed; texts do not count.
TEST(Coverage, CourseShareWeighting)
{
    CourseOutline outline;
    ContentEntry media;
    media.kind = ContentKind::Media;
    media.id = kId;
    media.duration = 600;
    ContentEntry text;
    text.kind = ContentKind::Text;
    text.duration = 600;
    ContentEntry exam;
    exam.kind = ContentKind::Exam;
    exam.passed = true;
    outline.entries = {media, text, exam};
    QHash<QByteArray, coverage::Spans> covered{{kId, {{0, 60}}}};   // half of 120 units
    const CourseShare share = ShareOf(outline, covered);
    EXPECT_EQ(share.total, 600 + kExamWeight);
    EXPECT_EQ(share.done, 300 + kExamWeight);
}

// The course list reads the share straight from the content document: it must count exactly
// the entries the outline lists (and number them the same way).
TEST(Coverage, ContentShareAgreesWithTheOutline)
{
    const QByteArray content = R"([
        {"type": "seg", "name": "S", "stat": 1},
        {"type": "vid", "_id": "6c756d626f64650000000001", "name": "A", "stat": 1, "time": 100000, "cdn": [1]},
        {"type": "vid", "_id": "6c756d626f64650000000002", "name": "hidden", "stat": 0, "time": 90000, "cdn": [1]},
        {"type": "aud", "_id": "6c756d626f64650000000003", "name": "no servers", "stat": 1, "time": 90000},
        {"type": "vid", "_id": "not hex", "name": "bad id", "stat": 1, "time": 90000, "cdn": [1]},
        {"type": "pdf", "name": "unknown", "stat": 1},
        {"type": "txt", "name": "T", "stat": 1, "time": 3},
        {"type": "exm", "_id": "6c756d626f64650000000004", "name": "E", "stat": 1, "exam": {}},
        {"type": "exm", "_id": "6c756d626f64650000000005", "name": "F", "stat": 1, "exam": {}},
        {"type": "aud", "_id": "6c756d626f64650000000006", "name": "B", "stat": 1, "time": 50000, "cdn": [1]}
    ])";
    const QJsonObject user{{"exams", QJsonArray{"6c756d626f64650000000004"}}};
    const QHash<QByteArray, coverage::Spans> covered{
        {QByteArray::fromHex("6c756d626f64650000000001"), {{0, 10}}},
        {QByteArray::fromHex("6c756d626f64650000000002"), {{0, 18}}},
        {QByteArray::fromHex("6c756d626f64650000000006"), {{0, 10}}}};
    const CourseOutline outline = BuildOutline("/c", {}, ParseArray(content), user);
    const CourseShare expected = ShareOf(outline, covered);
    QString lesson;
    const CourseShare share = ShareOfContent(ParseArray(content), ReadPassedExams(user), covered,
                                             QByteArray::fromHex("6c756d626f64650000000006"), 7, &lesson);
    EXPECT_EQ(share.done, expected.done);
    EXPECT_EQ(share.total, expected.total);
    EXPECT_EQ(share.total, 150 + 2 * kExamWeight);
    EXPECT_EQ(share.done, 50 + 50 + kExamWeight);
    ASSERT_EQ(outline.entries.last().number, 7);
    EXPECT_EQ(lesson, "7. B");
}
