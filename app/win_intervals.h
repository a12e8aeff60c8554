// Watched-interval tracking of the media entry now open. Positions are whole seconds; intervals
// are kept in units of 5 seconds, halves rounded away from zero, and packed for the viewing
// report as 16-bit big-endian pairs. An interval closes at every jump and when the entry stops;
// one of 5 seconds or less is dropped.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <optional>

using WatchInterval = QPair<qint16, qint16>;

// second / 5 to the nearest integer, halves away from zero (12 -> 2, 31 -> 6, -13 -> -3).
qint16 FiveSecondUnits(int second);

// The viewing report payload: the 12-byte media id, then every interval as start, end (int16 BE).
QByteArray ViewingPayload(const QByteArray& mediaId, const QVector<WatchInterval>& intervals);

// The second playback resumes at after a pause of pauseMs milliseconds at `second`: a pause of
// more than 30 s goes back 2 s plus 1 s per whole minute of pause, at most 10 s, never before 0,
// so a learner who stopped to take notes hears the sentence again. Unchanged when not enabled.
int ResumeAfterPause(int second, qint64 pauseMs, bool enabled);

class WatchTracker {
public:
    // The decoder reported second; afterSeek marks the first report after a jump. Returns the
    // interval this report closed, if any (a jump closes the one running since the last jump).
    std::optional<WatchInterval> OnSecond(int second, bool afterSeek);
    // The interval running now, as it would close at this moment (none while it is 5 s or less).
    std::optional<WatchInterval> Running() const;

    // A saved position the entry could not resume (its second was not downloaded yet): it is
    // what gets stored as the entry's position until playback reaches it or it is dismissed.
    void KeepResume(int second) { resume_ = second; }
    void DismissResume() { resume_ = -1; }
    // The kept saved second, -1 when none.
    int pendingResume() const { return resume_; }
    // What to store as the entry's position: the kept saved second while one is pending,
    // otherwise the position.
    int StoredPosition() const { return resume_ >= 0 ? resume_ : position_; }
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
    std::optional<WatchInterval> Close();
    int resume_ = -1;
    int position_ = 0;
    int mark_ = 0;
    bool reported_ = false;
    QVector<WatchInterval> intervals_;
};
