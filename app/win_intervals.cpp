#include "app/win_intervals.h"

#include <QtEndian>

#include <cmath>

qint16 FiveSecondUnits(int second)
{
    return static_cast<qint16>(std::lround(second / 5.0));
}

void CloseInterval(QVector<WatchInterval>& intervals, int mark, int position)
{
    if (position - mark > 5)
        intervals.append({FiveSecondUnits(mark), FiveSecondUnits(position)});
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
