// Progress of a course as the outline and the course list show it, computed from the stored
// coverage (store/coverage.h) and the passed exams of the outline.
//
// A media entry counts as its duration in seconds times its covered share; an exam counts a
// fixed weight (kExamWeight seconds) when passed, nothing otherwise; texts do not count. A
// course's share is the sum over its listed entries divided by the sum of their weights.
// Plain values; no widget, no database.
#pragma once

#include <QByteArray>
#include <QHash>

#include "library/content.h"
#include "store/coverage.h"

// What one exam weighs against media, in seconds: a short lesson's worth.
inline constexpr int kExamWeight = 300;

// Covered and total 5-second units of one media entry.
struct MediaShare {
    int covered = 0;
    int total = 0;
    bool done() const { return coverage::IsDone(covered, total); }
    // 0..100, rounded down (99.9 % is not shown as 100).
    int percent() const { return total > 0 ? int(qint64(covered) * 100 / total) : 0; }
};
MediaShare ShareOf(const ContentEntry& media, const coverage::Spans& spans);

// Weighted progress of a course (see above), in seconds.
struct CourseShare {
    qint64 done = 0;
    qint64 total = 0;
    int percent() const { return total > 0 ? int(done * 100 / total) : 0; }
};
CourseShare ShareOf(const CourseOutline& outline, const QHash<QByteArray, coverage::Spans>& covered);

// The same share read straight from a course's content document, for the course list, which
// shows many courses and needs no more of them: the listing rules of BuildOutline (stat, a
// media entry's server masks, a valid id) for media durations and exams, nothing else parsed
// into values. `lesson` and `number` name an entry whose "n. name" comes back in `lessonText`
// (empty when that entry is not listed any more).
CourseShare ShareOfContent(const QJsonArray& content, const QStringList& passedExams,
                           const QHash<QByteArray, coverage::Spans>& covered, const QByteArray& lesson = QByteArray(),
                           int number = 0, QString* lessonText = nullptr);

// Whether an entry takes part in "n of m done" counts and the course share: media and exams.
inline bool CountsForProgress(const ContentEntry& e)
{
    return e.kind != ContentKind::Text;
}
