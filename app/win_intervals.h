// Watched-interval tracking of the media entry now open. Positions are whole seconds; intervals
// are kept in units of 5 seconds, halves rounded away from zero, and packed for the viewing
// report as 16-bit big-endian pairs. An interval closes at every jump and when the entry stops;
// one of 5 seconds or less is dropped.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

using WatchInterval = QPair<qint16, qint16>;

// second / 5 to the nearest integer, halves away from zero (12 -> 2, 31 -> 6, -13 -> -3).
qint16 FiveSecondUnits(int second);

// The viewing report payload: the 12-byte media id, then every interval as start, end (int16 BE).
QByteArray ViewingPayload(const QByteArray& mediaId, const QVector<WatchInterval>& intervals);

class WatchTracker {
public:
    // The decoder reported second; afterSeek marks the first report after a jump.
    void OnSecond(int second, bool afterSeek);
    // The entry stops: closes the running interval and returns every interval collected,
    // leaving the tracker empty (position and mark 0, nothing reported).
    QVector<WatchInterval> Stop();
    // What Stop would return now, leaving the tracker as it is (a checkpoint).
    QVector<WatchInterval> Snapshot() const;

    int position() const { return position_; }
    int mark() const { return mark_; }
    // The entry reported a position (a second ≥ 0) since it opened: only then is `position`
    // worth storing.
    bool reported() const { return reported_; }
    const QVector<WatchInterval>& intervals() const { return intervals_; }

private:
    void Close();
    int position_ = 0;
    int mark_ = 0;
    bool reported_ = false;
    QVector<WatchInterval> intervals_;
};
