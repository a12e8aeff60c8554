/*
 * Turns the stream of reported seconds into watched stretches and packs them for the report.
 * OnSecond advances the position and, at a jump, closes the stretch since the last mark; Stop
 * closes the last one and hands all over. Snapshot gives the same list without changing anything.
 */
#include "app/win_intervals.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

qint16 FiveSecondUnits(int second)
{
    // Divides as floating point, since integer division would truncate before rounding.
    return static_cast<qint16>(std::lround(second / 5.0));
}

QByteArray ViewingPayload(const QByteArray& mediaId, const QVector<WatchInterval>& intervals)
{
    QByteArray payload = mediaId;
    for (const WatchInterval& interval : intervals) {
        char pair[4];
        qToBigEndian<qint16>(interval.first, pair);
        qToBigEndian<qint16>(interval.second, pair + 2);
        payload.append(pair, 4);
    }
    return payload;
}

int ResumeAfterPause(int second, qint64 pauseMs, bool enabled)
{
    if (!enabled || pauseMs <= 30000 || second <= 0)
        return second;
    // A 90 s pause goes back 2 + 1 = 3 s; ten minutes would give 12 and is capped at 10.
    const qint64 back = std::min<qint64>(10, 2 + pauseMs / 60000);
    return int(std::max<qint64>(0, second - back));
}

QVector<WatchInterval> WatchTracker::Snapshot() const
{
    QVector<WatchInterval> out = intervals_;
    if (const std::optional<WatchInterval> running = Running())
        out.append(*running);
    return out;
}

std::optional<WatchInterval> WatchTracker::Running() const
{
    if (position_ - mark_ > 5)
        return WatchInterval{FiveSecondUnits(mark_), FiveSecondUnits(position_)};
    return std::nullopt;
}

// Leaves mark_ alone, so the caller must move it or the same stretch would be added again.
std::optional<WatchInterval> WatchTracker::Close()
{
    const std::optional<WatchInterval> closed = Running();
    if (closed)
        intervals_.append(*closed);
    return closed;
}

std::optional<WatchInterval> WatchTracker::OnSecond(int second, bool afterSeek)
{
    std::optional<WatchInterval> closed;
    if (afterSeek) {
        // Closes first, while position_ still holds the last second before the jump.
        closed = Close();
        mark_ = second;
    }
    position_ = second;
    reported_ = true;
    // Playback reached the kept saved second (played past it or jumped there): the position
    // moves on from here.
    if (resume_ >= 0 && second >= resume_)
        resume_ = -1;
    return closed;
}

QVector<WatchInterval> WatchTracker::Stop()
{
    Close();
    position_ = mark_ = 0;
    reported_ = false;
    resume_ = -1;
    QVector<WatchInterval> out;
    out.swap(intervals_);
    return out;
}
