#include "app/win_intervals.h"

#include <QtEndian>

#include <cmath>

qint16 FiveSecondUnits(int second)
{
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

void WatchTracker::Close()
{
    intervals_ = Snapshot();
}

QVector<WatchInterval> WatchTracker::Snapshot() const
{
    QVector<WatchInterval> out = intervals_;
    if (position_ - mark_ > 5)
        out.append({FiveSecondUnits(mark_), FiveSecondUnits(position_)});
    return out;
}

void WatchTracker::OnSecond(int second, bool afterSeek)
{
    if (afterSeek) {
        Close();
        mark_ = second;
    }
    position_ = second;
    reported_ = true;
}

QVector<WatchInterval> WatchTracker::Stop()
{
    Close();
    position_ = mark_ = 0;
    reported_ = false;
    QVector<WatchInterval> out;
    out.swap(intervals_);
    return out;
}
