// Coverage — see coverage.h.
#include "store/coverage.h"

#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace coverage {

// Keeps watched time as sorted, disjoint spans and stores them packed in one blob per entry. Add
// unpacks the stored blob, appends the new intervals, passes them through this union and packs the
// result; the read functions unpack through the same union. The counting and comparing code
// depends on that normal form. Here negative starts are cut to 0 before empty spans are dropped,
// so a span wholly below 0 disappears as well.
Spans Union(Spans spans)
{
    for (Span& s : spans)
        s.first = std::max(0, s.first);
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.second <= s.first; }),
                spans.end());
    std::sort(spans.begin(), spans.end());
    Spans out;
    for (const Span& s : qAsConst(spans)) {
        // Sorted by start, a span can only meet the last one kept: [0,3) and [3,5) become [0,5).
        // The max keeps the longer end when one span lies inside another, as [2,4) in [0,10).
        if (!out.isEmpty() && s.first <= out.last().second)
            out.last().second = std::max(out.last().second, s.second);
        else
            out.append(s);
    }
    return out;
}

int TotalUnits(int durationSeconds)
{
    if (durationSeconds <= 0)
        return 0;
    // 12 s gives 2 units, 13 s gives 3; 2 s would round to 0 and is raised to 1, as IsDone never
    // accepts a total of 0.
    return std::max(1, int(std::lround(durationSeconds / 5.0)));
}

// Expects disjoint spans, since an overlap would count twice. With total 10, [0,4) and [8,12)
// cover 4 + 2 = 6.
int CoveredUnits(const Spans& spans, int total)
{
    int covered = 0;
    for (const Span& s : spans) {
        const int from = std::max(0, s.first), to = std::min(total, s.second);
        if (to > from)
            covered += to - from;
    }
    return covered;
}

bool IsDone(int covered, int total)
{
    // For 20 units, 18 covered is done (180 >= 180) and 17 is not (170 < 180). The 64-bit products
    // can't overflow.
    return total > 0 && qint64(covered) * 10 >= qint64(total) * 9;
}

QByteArray Pack(const Spans& spans)
{
    QByteArray out;
    out.reserve(spans.size() * 4);
    for (const Span& s : spans) {
        char pair[4];
        // Clamping stops larger values from wrapping in the 16-bit cast. The span [1,258) is
        // stored as the bytes 00 01 01 02.
        qToBigEndian<quint16>(quint16(std::clamp(s.first, 0, 0xFFFF)), pair);
        qToBigEndian<quint16>(quint16(std::clamp(s.second, 0, 0xFFFF)), pair + 2);
        out.append(pair, 4);
    }
    return out;
}

Spans Unpack(const QByteArray& bytes)
{
    Spans out;
    out.reserve(bytes.size() / 4);
    // An incomplete group of fewer than 4 bytes at the end is ignored.
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        out.append({qFromBigEndian<quint16>(bytes.constData() + i), qFromBigEndian<quint16>(bytes.constData() + i + 2)});
    // A damaged value must not spread: what reads back is made a proper union again.
    return Union(out);
}

bool EnsureTable(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS coverage (id BLOB PRIMARY KEY, spans BLOB)"));
}

Spans Read(const QByteArray& mediaId, QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT spans FROM coverage WHERE id = ?"));
    q.addBindValue(mediaId);
    if (q.exec() && q.next())
        return Unpack(q.value(0).toByteArray());
    return {};
}

bool Add(QSqlDatabase db, const QByteArray& mediaId, const QVector<QPair<qint16, qint16>>& intervals)
{
    if (mediaId.isEmpty() || intervals.isEmpty())
        return true;
    if (!EnsureTable(db))
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT spans FROM coverage WHERE id = ?"));
    q.addBindValue(mediaId);
    if (!q.exec())
        return false;
    Spans spans = q.next() ? Unpack(q.value(0).toByteArray()) : Spans();
    // Ends the select before the same query object is prepared again for the write.
    q.finish();
    const Spans before = spans;
    for (const auto& interval : intervals)
        spans.append({interval.first, interval.second});
    spans = Union(spans);
    // Both sides are in normal form, so equality means nothing new was watched and the write is
    // skipped.
    if (spans == before)
        return true;
    q.prepare(QStringLiteral("REPLACE INTO coverage (id, spans) VALUES (?, ?)"));
    q.addBindValue(mediaId);
    q.addBindValue(Pack(spans));
    return q.exec();
}

QHash<QByteArray, Spans> ReadMany(const QVector<QByteArray>& mediaIds, QSqlDatabase db)
{
    QHash<QByteArray, Spans> out;
    // In slices: the number of bound parameters per statement is limited.
    const int slice = 400;
    // 900 ids run as slices of 400, 400 and 100; n is at least 1 here, which the fixed first
    // placeholder needs.
    for (int from = 0; from < mediaIds.size(); from += slice) {
        const int n = std::min(slice, int(mediaIds.size()) - from);
        QString sql = QStringLiteral("SELECT id, spans FROM coverage WHERE id IN (?");
        sql += QStringLiteral(",?").repeated(n - 1) + QLatin1Char(')');
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (int i = 0; i < n; ++i)
            q.addBindValue(mediaIds.at(from + i));
        // A failed slice is skipped and its ids are simply absent, just like entries without a
        // row; the other slices still load.
        if (!q.exec())
            continue;
        while (q.next())
            out.insert(q.value(0).toByteArray(), Unpack(q.value(1).toByteArray()));
    }
    return out;
}

QHash<QByteArray, Spans> ReadAll(QSqlDatabase db)
{
    QHash<QByteArray, Spans> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT id, spans FROM coverage")))
        while (q.next())
            out.insert(q.value(0).toByteArray(), Unpack(q.value(1).toByteArray()));
    return out;
}

}  // namespace coverage
