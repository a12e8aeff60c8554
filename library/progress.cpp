// Course progress — see progress.h.
#include "library/progress.h"

// Turns stored coverage and passed exams into progress figures. The first function measures one
// media entry in units, and both course functions scale that ratio by the entry's duration. One of
// them walks a prepared outline, the other the raw content document, applying the listing checks
// itself. Their weighting must stay the same, or one course would show different progress in the
// outline and in the course list.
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
            // Nothing is stored for this entry, but its duration is already in the total, so it
            // lowers the share.
            if (it == covered.constEnd())
                continue;
            const MediaShare m = ShareOf(e, *it);
            // Multiplying in 64 bits before dividing avoids overflow and keeps the fraction: 600 s
            // with 30 of 120 units covered gives 600 * 30 / 120 = 150.
            out.done += qint64(e.duration) * m.covered / m.total;
        }
    }
    return out;
}

CourseShare ShareOfContent(const QJsonArray& content, const QStringList& passedExams,
                           const QHash<QByteArray, coverage::Spans>& covered, const QByteArray& lesson, int number,
                           QString* lessonText)
{
    CourseShare out;
    int n = 0;
    for (const QJsonValue& value : content) {
        const QJsonObject o = ReadObject(value);
        QString type;
        if (ListingOf(o, &type) != Listing::Numbered)
            continue;
        const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
        // Counted before the type check below, so a numbered entry of another type still uses up
        // its number.
        ++n;
        const bool exam = type == QLatin1String("exm");
        const bool text = type == QLatin1String("txt") || type == QLatin1String("dls");
        if (!media && !exam && !text)
            continue;
        const QString idText = ReadString(o.value(QLatin1String("_id")));
        const QByteArray id = IdFromText(idText);
        if (id.isEmpty() && !text)
            continue;
        // Position and id must both match; otherwise *lessonText keeps what the caller put there.
        if (lessonText && n == number && id == lesson && !lesson.isEmpty())
            *lessonText = QString::number(n) + QStringLiteral(". ") + ReadString(o.value(QLatin1String("name")));
        if (exam) {
            out.total += kExamWeight;
            if (passedExams.contains(idText))
                out.done += kExamWeight;
        } else if (media) {
            ContentEntry e;
            // Milliseconds become whole seconds, rounded down: 1999 counts as 1, while 999 becomes
            // 0 and the entry is skipped.
            e.duration = ReadInt(o.value(QLatin1String("time"))) / 1000;
            if (e.duration <= 0)
                continue;
            out.total += e.duration;
            const auto it = covered.constFind(id);
            if (it == covered.constEnd())
                continue;
            const MediaShare m = ShareOf(e, *it);
            out.done += qint64(e.duration) * m.covered / m.total;
        }
    }
    return out;
}
