// Playback checkpoints keep a lesson's report exactly once whichever way its run ends: consumed
// by the normal stop, turned into the report at the next start after a hard stop, and every
// write whole or not at all.
#include "store/playback_checkpoint.h"
#include "store/coverage.h"
#include "store/database.h"
#include "support/temp_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

const QByteArray kMedia = QByteArray::fromHex("6c756d626f6465000000000a");

PlaybackState State(int position, const QByteArray& report)
{
    PlaybackState s;
    s.mediaId = kMedia;
    s.hasPosition = true;
    s.position = position;
    s.report = report;
    return s;
}

QList<QByteArray> Uploads()
{
    QList<QByteArray> out;
    QSqlQuery q(QSqlDatabase::database());
    q.exec(QStringLiteral("SELECT body FROM uploads ORDER BY id"));
    while (q.next())
        out.append(q.value(0).toByteArray());
    return out;
}

class Checkpoints : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_.ok()); }
    TempStore store_;
};

// A hard stop after a few checkpoints: the next start queues the last one's report, once.
TEST_F(Checkpoints, HardStopLeavesTheLastReportForTheNextStartOnce)
{
    ASSERT_TRUE(WritePlaybackCheckpoint(State(5, "report at 5")));
    ASSERT_TRUE(WritePlaybackCheckpoint(State(10, "report at 10")));
    EXPECT_EQ(ReadMeta(kMedia), 10);
    EXPECT_EQ(RecoverPlaybackCheckpoints(), 1);
    EXPECT_EQ(Uploads(), QList<QByteArray>{"report at 10"});
    EXPECT_TRUE(ReadPlaybackCheckpoints().isEmpty());
    EXPECT_EQ(RecoverPlaybackCheckpoints(), 0);
    EXPECT_EQ(Uploads().size(), 1);
    EXPECT_EQ(ReadMeta(kMedia), 10);
}

// The normal stop stores its report and consumes the checkpoint: nothing is left to recover.
// One without a report (nothing watched long enough) keeps only the position.
TEST_F(Checkpoints, NormalStopConsumesTheCheckpoint)
{
    ASSERT_TRUE(WritePlaybackCheckpoint(State(20, "report at 20")));
    bool stored = false;
    const qint64 row = FinishPlayback(State(23, "report at 23"), &stored);
    EXPECT_TRUE(stored);
    EXPECT_GT(row, 0);
    EXPECT_EQ(RecoverPlaybackCheckpoints(), 0);
    EXPECT_EQ(Uploads(), QList<QByteArray>{"report at 23"});
    EXPECT_EQ(ReadMeta(kMedia), 23);

    ASSERT_TRUE(WritePlaybackCheckpoint(State(3, QByteArray())));
    EXPECT_EQ(RecoverPlaybackCheckpoints(), 0);
    EXPECT_EQ(Uploads().size(), 1);
    EXPECT_EQ(ReadMeta(kMedia), 3);
}

// A stop whose report cannot be stored changes nothing: the checkpoint and the old position
// stay, so the report is still delivered once, from the checkpoint.
TEST_F(Checkpoints, FailedStopKeepsTheCheckpointWhole)
{
    ASSERT_TRUE(WritePlaybackCheckpoint(State(30, "report at 30")));
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP TABLE uploads"));
    bool stored = true;
    EXPECT_EQ(FinishPlayback(State(33, "report at 33"), &stored), 0);
    EXPECT_FALSE(stored);
    EXPECT_EQ(ReadMeta(kMedia), 30);
    ASSERT_EQ(ReadPlaybackCheckpoints().size(), 1);
    EXPECT_EQ(ReadPlaybackCheckpoints().first().report, QByteArray("report at 30"));
    EXPECT_EQ(RecoverPlaybackCheckpoints(), -1);
    EXPECT_EQ(ReadPlaybackCheckpoints().size(), 1);
}

// Every checkpoint carries the coverage of what was watched so far, so a hard stop keeps it
// too; a checkpoint that cannot be written leaves the coverage as it was.
TEST_F(Checkpoints, CheckpointsKeepTheCoverageOfWhatWasWatched)
{
    PlaybackState first = State(30, "report at 30");
    first.intervals = {{0, 6}};
    ASSERT_TRUE(WritePlaybackCheckpoint(first));
    EXPECT_EQ(coverage::Read(kMedia), (coverage::Spans{{0, 6}}));

    PlaybackState later = State(80, "report at 80");
    later.intervals = {{0, 6}, {12, 16}};
    ASSERT_TRUE(WritePlaybackCheckpoint(later));
    EXPECT_EQ(coverage::Read(kMedia), (coverage::Spans{{0, 6}, {12, 16}}));

    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP TABLE playback_checkpoints"));
    PlaybackState failed = State(120, "report at 120");
    failed.intervals = {{0, 6}, {12, 24}};
    EXPECT_FALSE(WritePlaybackCheckpoint(failed));
    EXPECT_EQ(coverage::Read(kMedia), (coverage::Spans{{0, 6}, {12, 16}}));
    EXPECT_EQ(ReadMeta(kMedia), 80);
}

// Files made before checkpoints existed get the table when they are opened.
TEST_F(Checkpoints, OlderFilesGetTheTable)
{
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP TABLE playback_checkpoints"));
    EXPECT_FALSE(WritePlaybackCheckpoint(State(1, "r")));
    QSqlDatabase::database().close();
    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(WritePlaybackCheckpoint(State(1, "r")));
}

}  // namespace
