// Watched-interval arithmetic of the main window controller: positions in whole seconds become
// units of 5 seconds, halves rounded away from zero, packed as 16-bit big-endian pairs.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

using WatchInterval = QPair<qint16, qint16>;

// second / 5 to the nearest integer, halves away from zero (12 -> 2, 31 -> 6, -13 -> -3).
qint16 FiveSecondUnits(int second);

// Closes the interval [mark, position] into `intervals` when it is longer than 5 seconds.
void CloseInterval(QVector<WatchInterval>& intervals, int mark, int position);

// The viewing report payload: the 12-byte media id, then every interval as start, end (int16 BE).
QByteArray ViewingPayload(const QByteArray& mediaId, const QVector<WatchInterval>& intervals);
