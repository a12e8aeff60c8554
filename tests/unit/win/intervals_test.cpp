// Watched intervals: the sequences of decoder reports a viewer produces, and the report bytes.
#include <gtest/gtest.h>

#include "app/win_intervals.h"

namespace {

struct Report { int second; bool afterSeek; };

QVector<WatchInterval> Play(std::initializer_list<Report> reports)
{
    WatchTracker t;
    for (const Report& r : reports)
        t.OnSecond(r.second, r.afterSeek);
    return t.Stop();
}

// Seconds from..to one by one, as the decoder reports them while playing.
std::vector<Report> Seconds(int from, int to, bool firstAfterSeek = false)
{
    std::vector<Report> out;
    for (int s = from; s <= to; ++s)
        out.push_back({s, s == from && firstAfterSeek});
    return out;
}

QVector<WatchInterval> Play(const std::vector<Report>& reports)
{
    WatchTracker t;
    for (const Report& r : reports)
        t.OnSecond(r.second, r.afterSeek);
    return t.Stop();
}

}  // namespace

TEST(WatchIntervals, UnitsRoundHalvesAwayFromZero)
{
    const std::pair<int, int> cases[] = {{0, 0}, {12, 2}, {31, 6}, {2, 0}, {3, 1}, {7, 1}, {8, 2},
                                         {-13, -3}, {-12, -2}, {163835, 32767}};
    for (auto [second, units] : cases)
        EXPECT_EQ(FiveSecondUnits(second), units) << second;
}

TEST(WatchIntervals, ViewerSequences)
{
    // 0..60 then another entry opens.
    EXPECT_EQ(Play(Seconds(0, 60)), (QVector<WatchInterval>{{0, 12}}));
    // 0..40, jump to 100, 100..130, stop.
    std::vector<Report> jumped = Seconds(0, 40);
    for (Report r : Seconds(100, 130, true))
        jumped.push_back(r);
    EXPECT_EQ(Play(jumped), (QVector<WatchInterval>{{0, 8}, {20, 26}}));
    // 0..4: too short, nothing to report; exactly 5 seconds is not recorded either.
    EXPECT_TRUE(Play(Seconds(0, 4)).isEmpty());
    EXPECT_TRUE(Play(Seconds(10, 15, true)).isEmpty());
    EXPECT_EQ(Play(Seconds(10, 16, true)), (QVector<WatchInterval>{{2, 3}}));
    // A resumed start jumps to the saved second first: that jump records nothing.
    EXPECT_EQ(Play(Seconds(12, 31, true)), (QVector<WatchInterval>{{2, 6}}));
    // Several jumps in a row without playing in between record nothing.
    EXPECT_TRUE(Play({{50, true}, {20, true}, {80, true}}).isEmpty());
}

TEST(WatchIntervals, StopEmptiesTheTracker)
{
    WatchTracker t;
    for (Report r : Seconds(0, 30))
        t.OnSecond(r.second, r.afterSeek);
    EXPECT_EQ(t.position(), 30);
    EXPECT_EQ(t.Stop().size(), 1);
    EXPECT_EQ(t.position(), 0);
    EXPECT_EQ(t.mark(), 0);
    EXPECT_TRUE(t.Stop().isEmpty());
}

TEST(WatchIntervals, PayloadBytes)
{
    const QByteArray id = QByteArray::fromHex("0102030405060708090a0b0c");
    EXPECT_EQ(ViewingPayload(id, {{2, 6}}), id + QByteArray::fromHex("00020006"));
    EXPECT_EQ(ViewingPayload(id, {{0, 8}, {20, 26}, {-1, 300}}),
              id + QByteArray::fromHex("00000008" "0014001a" "ffff012c"));
}

// Resuming after a pause: more than 30 s goes back 2 s plus 1 s per whole minute, at most 10 s,
// never before the start; with the setting off nothing changes.
TEST(WatchIntervals, BackALittleAfterALongPause)
{
    const struct { int second; qint64 pauseMs; int on; } cases[] = {
        {100, 0, 100},       {100, 30000, 100},   {100, 30001, 98},   {100, 59999, 98},
        {100, 60000, 97},    {100, 119999, 97},   {100, 120000, 96},  {100, 479999, 91},
        {100, 480000, 90},   {100, 3600000, 90},  {5, 600000, 0},     {1, 31000, 0},
        {0, 600000, 0},      {3, 45000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResumeAfterPause(c.second, c.pauseMs, true), c.on) << c.second << " after " << c.pauseMs;
        EXPECT_EQ(ResumeAfterPause(c.second, c.pauseMs, false), c.second) << c.second << " after " << c.pauseMs;
    }
}

// A saved second the lesson could not resume is what stays stored until playback reaches it or
// the learner lets it go.
TEST(WatchIntervals, KeptResumeUntilReachedOrDismissed)
{
    WatchTracker t;
    t.OnSecond(0, false);
    t.KeepResume(750);
    for (int s = 1; s <= 40; ++s)
        t.OnSecond(s, false);
    EXPECT_EQ(t.StoredPosition(), 750);
    EXPECT_EQ(t.position(), 40);
    t.OnSecond(750, true);   // the jump there
    EXPECT_EQ(t.pendingResume(), -1);
    t.OnSecond(751, false);
    EXPECT_EQ(t.StoredPosition(), 751);

    WatchTracker played;
    played.KeepResume(20);
    for (int s = 0; s <= 19; ++s)
        played.OnSecond(s, false);
    EXPECT_EQ(played.StoredPosition(), 20);
    played.OnSecond(21, false);   // played past it
    EXPECT_EQ(played.StoredPosition(), 21);

    WatchTracker dismissed;
    dismissed.KeepResume(300);
    dismissed.OnSecond(5, false);
    dismissed.DismissResume();
    EXPECT_EQ(dismissed.StoredPosition(), 5);
}
