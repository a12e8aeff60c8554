// Course progress — see progress.h.
#include "library/progress.h"

MediaShare ShareOf(const ContentEntry& media, const coverage::Spans& spans)
{
    MediaShare s;
    s.total = coverage::TotalUnits(media.duration);
    s.covered = coverage::CoveredUnits(spans, s.total);
    return s;
}

CourseShare ShareOf(const CourseOutline& outline, const QHash<QByteArray, coverage::Spans>& covered)
{
    CourseShare out;
    for (const ContentEntry& e : outline.entries) {
        if (e.kind == ContentKind::Exam) {
            out.total += kExamWeight;
            if (e.passed)
                out.done += kExamWeight;
        } else if (e.kind == ContentKind::Media && e.duration > 0) {
            out.total += e.duration;
            const auto it = covered.constFind(e.id);
            if (it == covered.constEnd())
                continue;
            const MediaShare m = ShareOf(e, *it);
            out.done += qint64(e.duration) * m.covered / m.total;
        }
    }
    return out;
}
