// Coverage — what the learner has watched of each media entry: the union of every watched
// interval ever collected, in the 5-second units of the viewing report, one row per entry in
// the table `coverage` (id BLOB primary key = the entry's 12-byte id, spans BLOB). The spans are
// kept sorted and disjoint, each as two 16-bit big-endian unsigned integers [start, end).
// Adding is a union: watching a part again adds nothing, jumping ahead covers nothing.
//
// Interface thread only (one connection). The writers take the connection so that a caller
// may run them inside its own transaction (a playback checkpoint writes position, intervals
// and coverage together); they open no transaction of their own. Failures are silent beyond
// the returned flag: the displayed progress then lags, nothing else is lost.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QVector>

namespace coverage {

// [start, end) in units of 5 seconds (unit u covers seconds 5u .. 5u + 5).
using Span = QPair<int, int>;
using Spans = QVector<Span>;

// Sorted, disjoint union of the spans; empty and inverted spans and negative parts are dropped,
// touching spans join.
Spans Union(Spans spans);

// Units a whole watch of the entry covers: its duration in seconds / 5, halves away from zero
// (the rounding of an interval's end), at least 1 for any positive duration, 0 otherwise.
int TotalUnits(int durationSeconds);
// Units of [0, total) the spans cover.
int CoveredUnits(const Spans& spans, int total);
// Done at 90 %: covered / total >= 0.9, in integers (no rounding at the edge).
bool IsDone(int covered, int total);

// Creates the table when missing. OpenDatabase calls it; writers call it too.
bool EnsureTable(QSqlDatabase db);

// Adds watched intervals (start, end in 5-second units, the viewing report's pairs) to the
// entry's stored union. Runs in the caller's transaction when one is open. False when a
// statement failed (the stored union is then unchanged or the caller rolls back).
bool Add(QSqlDatabase db, const QByteArray& mediaId, const QVector<QPair<qint16, qint16>>& intervals);

// The stored union of one entry (empty when none or on failure).
Spans Read(const QByteArray& mediaId, QSqlDatabase db = QSqlDatabase::database());
// The stored unions of several entries, keyed by id; entries without a row are absent.
QHash<QByteArray, Spans> ReadMany(const QVector<QByteArray>& mediaIds, QSqlDatabase db = QSqlDatabase::database());
// Every stored union (the course list reads them once for all cards).
QHash<QByteArray, Spans> ReadAll(QSqlDatabase db = QSqlDatabase::database());

// The packed form of the column.
QByteArray Pack(const Spans& spans);
Spans Unpack(const QByteArray& bytes);

}  // namespace coverage
